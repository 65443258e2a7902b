// The surrogate rule every layer walks UTF-16 text with.
#include <gtest/gtest.h>

#include <string>

#include "text/utf16.h"

namespace {

struct CharacterCase {
  const char* name;
  std::u16string text;
  // Index in UTF-16 units, not characters: 1 in Emoji, just past the x.
  std::size_t at;
  std::size_t units;
  // For a lone half this is the half's own value, such as 0xD83D, not U+FFFD.
  char32_t codePoint;
};

class Utf16Characters : public testing::TestWithParam<CharacterCase> {};

TEST_P(Utf16Characters, PairIsOneCharacterAndAHalfAloneIsItself) {
  const CharacterCase& c = GetParam();
  EXPECT_EQ(CharacterUnits(c.text, c.at), c.units);
  EXPECT_EQ(static_cast<std::uint32_t>(CodePointAt(c.text, c.at)),
            static_cast<std::uint32_t>(c.codePoint));
  // Lone halves are left out of the way back. Emoji has units 2, so 0x1F600 must give D83D DE00,
  // the same as substr(1, 2).
  if (c.units == 2 || !IsSurrogate(c.text[c.at])) {
    // Whole characters are written back as the units they were read from.
    std::u16string again;
    AppendUtf16(again, c.codePoint);
    EXPECT_EQ(again, c.text.substr(c.at, c.units));
  }
}

// The rows sit on the edges: 0xD7FF and 0xE000 enclose the surrogates, 0xFFFF is the last single
// unit and 0x10000 the first pair. A half stays alone at the end of the text, before a letter,
// before another high half, or when the low one comes first.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf16Characters,
    testing::Values(
        CharacterCase{"Ascii", u"A", 0, 1, U'A'},
        CharacterCase{"LastBeforeSurrogates", u"\uD7FF", 0, 1, 0xD7FF},
        CharacterCase{"FirstAfterSurrogates", u"\uE000", 0, 1, 0xE000},
        CharacterCase{"LastOfBmp", u"\uFFFF", 0, 1, 0xFFFF},
        CharacterCase{"FirstPair", u"\U00010000", 0, 2, 0x10000},
        CharacterCase{"Emoji", u"x\U0001F600", 1, 2, 0x1F600},
        CharacterCase{"LastPair", u"\U0010FFFF", 0, 2, 0x10FFFF},
        CharacterCase{"HighHalfAtEnd", std::u16string(1, char16_t{0xD83D}), 0, 1, 0xD83D},
        CharacterCase{"HighHalfThenLetter", std::u16string{char16_t{0xD83D}, u'A'}, 0, 1, 0xD83D},
        CharacterCase{"LowHalfFirst", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, 0, 1,
                      0xDE00},
        CharacterCase{"TwoHighHalves", std::u16string{char16_t{0xD800}, char16_t{0xDBFF}}, 0, 1,
                      0xD800}),
    [](const testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

}  // namespace
