// Decoding UTF-8 both ways (refusing and replacing) and encoding UTF-16 back.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

constexpr char16_t kFffd = 0xFFFD;

std::u16string Replacements(std::size_t count) { return std::u16string(count, kFffd); }

struct DecodeCase {
  const char* name;
  std::string bytes;
  // What refusing gives: the text, or nothing when the bytes are not UTF-8.
  std::optional<std::u16string> refused;
  // What replacing gives.
  std::u16string replaced;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, RefusesOrReplacesEachInvalidByte) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeUtf8(c.bytes, Utf8Invalid::Refuse), c.refused);
  EXPECT_EQ(DecodeUtf8(c.bytes, Utf8Invalid::Replace), c.replaced);
  EXPECT_EQ(Utf16FromUtf8(c.bytes), c.replaced);
  EXPECT_EQ(IsValidUtf8(c.bytes), c.refused.has_value());
  // Valid UTF-8 has one text only: encoding it again gives the bytes back.
  if (c.refused) {
    EXPECT_EQ(Utf8FromUtf16(*c.refused), c.bytes);
  }
}

// A valid text is the same in both modes.
DecodeCase Valid(const char* name, std::string bytes, std::u16string text) {
  return DecodeCase{name, std::move(bytes), text, text};
}
DecodeCase Invalid(const char* name, std::string bytes, std::u16string replaced) {
  return DecodeCase{name, std::move(bytes), std::nullopt, std::move(replaced)};
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decoding,
    testing::Values(
        Valid("Empty", "", u""),
        Valid("AsciiWithNulAndControls", "A\0\x1A\t\x7F"s, u"A\0\x1A\t\x7F"s),
        // The smallest and largest value of each length, and those beside the surrogates.
        Valid("TwoBytesSmallest", "\xC2\x80", u"\u0080"),
        Valid("TwoBytesLargest", "\xDF\xBF", u"\u07FF"),
        Valid("ThreeBytesSmallest", "\xE0\xA0\x80", u"\u0800"),
        Valid("ThreeBytesBeforeTheSurrogates", "\xED\x9F\xBF", u"\uD7FF"),
        Valid("ThreeBytesAfterTheSurrogates", "\xEE\x80\x80", u"\uE000"),
        Valid("ThreeBytesLargest", "\xEF\xBF\xBF", u"\uFFFF"),
        Valid("FourBytesSmallest", "\xF0\x90\x80\x80", u"\U00010000"),
        Valid("FourBytesEmojiIsASurrogatePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"),
        Valid("FourBytesLargest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"),
        Valid("Mixed", "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", u"A\u00E9\u3042\U0001F600"),
        // Bytes that start nothing.
        Invalid("LoneContinuation", "\x80", Replacements(1)),
        Invalid("LeadFF", "\xFF", Replacements(1)),
        Invalid("LeadF5", "\xF5\x80\x80\x80", Replacements(4)),
        // Overlong forms, whose value a shorter form holds.
        Invalid("OverlongTwoBytesC0", "\xC0\xAF", Replacements(2)),
        Invalid("OverlongTwoBytesC1", "\xC1\xBF", Replacements(2)),
        Invalid("OverlongThreeBytes", "\xE0\x80\xAF", Replacements(3)),
        Invalid("OverlongFourBytes", "\xF0\x8F\xBF\xBF", Replacements(4)),
        // Encoded surrogates.
        Invalid("EncodedHighSurrogate", "\xED\xA0\x80", Replacements(3)),
        Invalid("EncodedLowSurrogate", "\xED\xBF\xBF", Replacements(3)),
        // Beyond U+10FFFF.
        Invalid("BeyondLargestValue", "\xF4\x90\x80\x80", Replacements(4)),
        // Truncated: the end comes, or another character, before the sequence is whole.
        Invalid("TwoBytesCutAtTheEnd", "x\xC3", u"x\uFFFD"),
        Invalid("ThreeBytesCutAtTheEnd", "x\xE3\x81", u"x\uFFFD\uFFFD"),
        Invalid("FourBytesCutAtTheEnd", "\xF0\x9F\x98", Replacements(3)),
        Invalid("ThreeBytesCutByALetter",
                "\xE3\x81"
                "A",
                u"\uFFFD\uFFFD"
                u"A"),
        Invalid("FourBytesCutByALead", "\xF0\x9F\xC3\xA9", u"\uFFFD\uFFFD\u00E9"),
        // Replacing goes on at the next byte: what follows an invalid byte is read as it is.
        Invalid("ValidTextAroundAnInvalidByte", "\xC3\xA9\xFF\xE3\x81\x82", u"\u00E9\uFFFD\u3042")),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct EncodeCase {
  const char* name;
  std::u16string text;
  std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class Utf8Encoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(Utf8Encoding, EncodesPairsWholeAndReplacesLoneHalves) {
  EXPECT_EQ(Utf8FromUtf16(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Encoding,
    testing::Values(EncodeCase{"Empty", u"", ""},
                    EncodeCase{"OneOfEachLength", u"A\u00E9\u3042\U0001F600",
                               "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"},
                    EncodeCase{"LoneHighHalfAtTheEnd", u"A\xD83D"s, "A\xEF\xBF\xBD"},
                    EncodeCase{"LoneLowHalf",
                               u"\xDE00"
                               u"A"s,
                               "\xEF\xBF\xBD"
                               "A"},
                    EncodeCase{"HalvesInTheWrongOrder", u"\xDE00\xD83D"s,
                               "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EncodeCase{"HighHalfBeforeALetter",
                               u"\xD83D"
                               u"A"s,
                               "\xEF\xBF\xBD"
                               "A"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

}  // namespace
