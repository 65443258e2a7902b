// UTF-8 and UTF-16 for the window's texts: the core keeps texts in UTF-8, a Win32 front end and
// the rules on program file names work in UTF-16.
#pragma once

#include <string>
#include <string_view>

// An invalid sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);
