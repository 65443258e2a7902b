// The 8-bit code page of text files without a byte-order mark: the ANSI code page on Windows,
// Latin-1 elsewhere (every byte is one character there).
#pragma once

#include <string>
#include <string_view>

std::u16string DecodeCodePage(std::string_view bytes);
// False when a character cannot be represented in the code page; out is then unspecified.
bool EncodeCodePage(std::u16string_view text, std::string& out);
