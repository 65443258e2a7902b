// Decoding the installer's bytes and cutting the text into lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer_oracle.h"
#include "text/utf8.h"
#include "transfer/installer/code_page.h"
#include "transfer/installer/installer_text.h"
#include "transfer/errors/transfer_errors.h"

namespace {

using namespace std::string_literals;

// Makes text printable in a failure message. It works per UTF-16 unit, so U+3042 becomes one '?'
// and a surrogate pair such as U+1F600 becomes two.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One input and its expected text. Both are string objects rather than pointers, so they can hold
// NULs, provided the literal has the s suffix; without it the string would end at the first NUL.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesTheTextWithoutItsMark) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeInstallerText(c.bytes, "/x/VESKA.BAS"), c.text) << Narrow(c.text);
}

// A literal is split after a mark where the next character is a hex digit: "\xBFA" would read the
// A as part of the escape. In Utf16Le the bytes 41 00 42 30 give U+0041 U+3042; in
// Utf16LeOddByteIgnored the last 42 has no partner and is dropped. Just one mark is removed: in
// FFFEFEFF the second pair, FE FF, is read low byte first as U+FFFE, and in Utf8MarkThenUtf16Mark
// the second EF BB BF stays as U+FEFF.
INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeTable,
    testing::Values(DecodeCase{"Empty", "", u""}, DecodeCase{"PlainAscii", "A\r\nB", u"A\r\nB"},
                    DecodeCase{"EightBitIsLatin1", "\x80\xA4\xE9\xFF", u"\u0080\u00A4\u00E9\u00FF"},
                    DecodeCase{"EightBitKeepsNulAndControls", "A\0\x1A\t"s, u"A\0\x1A\t"s},
                    DecodeCase{"Utf8MarkOnly", "\xEF\xBB\xBF", u""},
                    DecodeCase{"Utf8",
                               "\xEF\xBB\xBF"
                               "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80",
                               u"A\u00E9\u3042\U0001F600"},
                    DecodeCase{"Utf16LeMarkOnly", "\xFF\xFE", u""},
                    DecodeCase{"Utf16Le",
                               "\xFF\xFE"
                               "A\0\x42\x30"s,
                               u"A\u3042"},
                    DecodeCase{"Utf16LeOddByteIgnored",
                               "\xFF\xFE"
                               "A\0B"s,
                               u"A"},
                    DecodeCase{"Utf16BeMarkOnly", "\xFE\xFF", u""},
                    DecodeCase{"Utf16Be",
                               "\xFE\xFF"
                               "\0A\x30\x42"s,
                               u"A\u3042"},
                    DecodeCase{"Utf16BeOddByteIgnored",
                               "\xFE\xFF"
                               "\0AB"s,
                               u"A"},
                    DecodeCase{"Utf16LoneSurrogateKept",
                               "\xFF\xFE"
                               "\x00\xD8"s,
                               u"\xD800"},
                    // Shorter than a mark, or a mark only in part: 8-bit text as it stands.
                    DecodeCase{"HalfUtf8Mark", "\xEF\xBB", u"\u00EF\u00BB"},
                    DecodeCase{"SingleFF", "\xFF", u"\u00FF"},
                    DecodeCase{"MarkNotAtStart", "A\xEF\xBB\xBF", u"A\u00EF\u00BB\u00BF"},
                    // FF FE is tested before FE FF, and a UTF-8 mark before both.
                    DecodeCase{"FFFEFEFF", "\xFF\xFE\xFE\xFF", u"\uFFFE"},
                    DecodeCase{"Utf8MarkThenUtf16Mark", "\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct InvalidUtf8Case {
  const char* name;
  std::string rest;  // after the mark
};

class InvalidUtf8Table : public testing::TestWithParam<InvalidUtf8Case> {};

// Puts the bad bytes on a line between two valid ones, so the decoder has to find them in the
// middle of the content.
TEST_P(InvalidUtf8Table, IsAnErrorNamingTheFile) {
  // The adjacent literals are joined before + is applied, so the mark and the first line form one
  // string. They are written apart because the 1 would otherwise extend the \xBF escape.
  const std::string bytes =
      "\xEF\xBB\xBF"
      "10 PRINT 1\r\n" +
      GetParam().rest + "\r\n20 END\r\n";
  try {
    // The result is dropped because the call has to throw. FAIL records a failure and returns
    // without throwing, so the handler below does not see it.
    DecodeInstallerText(bytes, "/home/u/VESKA.BAS");
    FAIL() << "decoded invalid UTF-8";
  } catch (const EInstallerText& e) {
    // What() gives the kind of error, while what() gives the message text; they differ only in
    // case.
    EXPECT_EQ(e.What(), EInstallerText::Kind::InvalidUtf8);
    EXPECT_NE(std::string(e.what()).find("/home/u/VESKA.BAS"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
  }
  // The mark is three bytes long, so substr(3) is the content after it. IsValidUtf8 must reject
  // the same bytes that made the decoder throw.
  EXPECT_FALSE(IsValidUtf8(bytes.substr(3)));
  // Without the mark the same bytes are 8-bit text and decode.
  EXPECT_NO_THROW(DecodeInstallerText(bytes.substr(3), "/home/u/VESKA.BAS"));
}

// Overlong cases spell a character in more bytes than it needs: C0 80 would be U+0000, E0 80 AF
// would be U+002F and F0 8F BF BF would be U+FFFF. ED A0 80 would be the surrogate U+D800, and F4
// 90 80 80 would be U+110000, one past the last code point. In TruncatedAtEnd the CR that the test
// appends stands where the third byte is due.
INSTANTIATE_TEST_SUITE_P(Sequences, InvalidUtf8Table,
                         testing::Values(InvalidUtf8Case{"LoneContinuation", "\x80"},
                                         InvalidUtf8Case{"BadLeadC0", "\xC0\x80"},
                                         InvalidUtf8Case{"BadLeadC1", "\xC1\xBF"},
                                         InvalidUtf8Case{"OverlongThree", "\xE0\x80\xAF"},
                                         InvalidUtf8Case{"OverlongFour", "\xF0\x8F\xBF\xBF"},
                                         InvalidUtf8Case{"EncodedSurrogate", "\xED\xA0\x80"},
                                         InvalidUtf8Case{"BeyondUnicode", "\xF4\x90\x80\x80"},
                                         InvalidUtf8Case{"LeadF5", "\xF5\x80\x80\x80"},
                                         InvalidUtf8Case{"LeadFF", "\xFF"},
                                         InvalidUtf8Case{"MissingContinuation",
                                                         "\xE3\x81"
                                                         "A"},
                                         InvalidUtf8Case{"TruncatedAtEnd", "\xE3\x81"}),
                         [](const testing::TestParamInfo<InvalidUtf8Case>& info) {
                           // The name becomes part of the test's name, so it must be unique within
                           // the table and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// The expected lines own their characters, unlike the views that SplitLines returns.
struct SplitCase {
  const char* name;
  std::u16string text;
  std::vector<std::u16string> lines;
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, CutsAsATextFileLoads) {
  const SplitCase& c = GetParam();
  // The views point into c.text, which the parameter keeps alive for the whole test. They are
  // copied into strings to compare with the expected vector.
  const std::vector<std::u16string_view> views = SplitLines(c.text);
  const std::vector<std::u16string> lines(views.begin(), views.end());
  EXPECT_EQ(lines, c.lines);
  // ForEachLine also returns the number of lines, which must agree with the lines handed to the
  // callback.
  EXPECT_EQ(ForEachLine(c.text, [](std::u16string_view) {}), c.lines.size());
}

// CR LF counts as one terminator, but LF CR as two: in "A\n\rB" the LF ends A and the CR ends an
// empty line. A terminator at the end starts no further line, so "A\nB\n" gives two lines. NUL
// ends the text: "A\r\nB\0C\r\nD" still gives the unfinished B, while a NUL right after a
// terminator adds no empty line.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitTable,
    testing::Values(SplitCase{"Empty", u"", {}}, SplitCase{"OneLineNoTerminator", u"A", {u"A"}},
                    SplitCase{"CrLf", u"A\r\nB\r\n", {u"A", u"B"}},
                    SplitCase{"CrLfNoFinalTerminator", u"A\r\nB", {u"A", u"B"}},
                    SplitCase{"LoneLf", u"A\nB\n", {u"A", u"B"}},
                    SplitCase{"LoneCr", u"A\rB\r", {u"A", u"B"}},
                    SplitCase{"LfCrGivesEmptyLine", u"A\n\rB", {u"A", u"", u"B"}},
                    SplitCase{"CrCrLfGivesEmptyLine", u"A\r\r\nB", {u"A", u"", u"B"}},
                    SplitCase{"BlankLinesKept", u"A\r\n\r\n\r\nB", {u"A", u"", u"", u"B"}},
                    SplitCase{"TerminatorOnly", u"\r\n", {u""}},
                    SplitCase{"TwoTerminators", u"\n\n", {u"", u""}},
                    SplitCase{"NulEndsText", u"A\r\nB\0C\r\nD"s, {u"A", u"B"}},
                    SplitCase{"NulAtLineStartEndsText", u"A\r\n\0B"s, {u"A"}},
                    SplitCase{"NulFirst", u"\0A"s, {}}, SplitCase{"NulAfterCr", u"A\r\0B"s, {u"A"}},
                    SplitCase{
                        "ControlsAndBlanksStay", u"\x1A\r\n\tA \f \r\n", {u"\x1A", u"\tA \f "}},
                    SplitCase{"DuplicatesKept", u"X\nX\nX", {u"X", u"X", u"X"}},
                    SplitCase{"NonAsciiStays", u"\u3042\u00E9\r\n", {u"\u3042\u00E9"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Latin-1 carries every byte through decoding and encoding unchanged, so a file without a mark
// reaches the device as stored.
TEST(CodePage, EveryByteRoundTrips) {
  std::string all;
  // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
  // not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string text = DecodeCodePage(all);
  // An assertion rather than an expectation, since the loop below indexes text up to 255.
  ASSERT_EQ(text.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(text[b], static_cast<char16_t>(b));
  // Starts with content so that an encoder that appended to its output instead of replacing it
  // would fail the comparison.
  std::string back = "left over";
  ASSERT_TRUE(EncodeCodePage(text, back));
  EXPECT_EQ(back, all);
}

// U+00FF is the last character that fits and U+0100 the first that does not. One such character
// makes the whole call fail, even after an encodable A.
TEST(CodePage, RefusesCharactersBeyondLatin1) {
  std::string out;
  EXPECT_TRUE(EncodeCodePage(u"\u00FF", out));
  EXPECT_FALSE(EncodeCodePage(u"A\u0100", out));
  EXPECT_FALSE(EncodeCodePage(u"\u3042", out));
  EXPECT_FALSE(EncodeCodePage(u"\U0001F600", out));
  // Encoding nothing succeeds and must leave the output empty, whatever the earlier calls put
  // there.
  EXPECT_TRUE(EncodeCodePage(u"", out));
  EXPECT_EQ(out, "");
}

}  // namespace
