// The UTF-16 surrogate rule, for every layer that walks UTF-16 text by characters: a high half
// (D800-DBFF) followed by a low half (DC00-DFFF) is one character beyond U+FFFF; a half without
// its partner is a unit of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// How many units the character at text[i] takes: 2 for a surrogate pair, else 1.
constexpr std::size_t CharacterUnits(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// The code point of the character at text[i]; a half without its partner as it is.
constexpr char32_t CodePointAt(std::u16string_view text, std::size_t i) {
  if (CharacterUnits(text, i) == 1) return text[i];
  return 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
}

// Appends a code point as one unit, or as a pair beyond U+FFFF.
inline void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
    return;
  }
  code -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}
