// Letter case without a toolkit: the simple lower-case mapping of Unicode, by code point.
#pragma once

#include <string>
#include <string_view>

// The code point's simple lower-case form; itself when it has none.
char32_t ToLowerCase(char32_t codePoint);

// Every character lowered; surrogate pairs are mapped as one character, lone surrogates kept.
std::u16string ToLowerCase(std::u16string_view text);
