// The Windows API as the Windows layers include it, and the UTF-8 / UTF-16 conversions they share
// (the rest of the program keeps its text in UTF-8).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

// By text/utf8.h's rules: every byte that starts no valid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// False when the text holds an invalid UTF-8 sequence.
bool WideFromUtf8Strict(std::string_view utf8, std::wstring& wide);
// A surrogate without its partner becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
