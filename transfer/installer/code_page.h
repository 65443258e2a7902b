// The 8-bit code page of text files without a byte-order mark: the ANSI code page on Windows,
// Latin-1 elsewhere (every byte is one character there).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::u16string DecodeCodePage(std::string_view bytes);
// False when a character cannot be represented in the code page; out is then unspecified.
bool EncodeCodePage(std::u16string_view text, std::string& out);
// How the user knows the code page: "code page 932", "Latin-1".
std::string CodePageName();

// How many leading bytes of an 8-bit text the code page gives back as stored when the text is
// decoded and encoded again: bytes.size() when all of them. Not all do: characters that a
// code page holds twice come back in their other form, a broken double-byte sequence or (under
// UTF-8) any byte that is not UTF-8 comes back as a replacement character. So under UTF-8 this
// accepts exactly the valid UTF-8 texts.
std::size_t CodePageKeptPrefix(std::string_view bytes);
