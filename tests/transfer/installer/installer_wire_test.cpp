// The installer as wire bytes: each line encoded in the 8-bit code page with CR LF after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer_oracle.h"
#include "transfer/installer/installer_text.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/errors/transfer_errors.h"

namespace {

using namespace std::string_literals;

// Walks the wire with a cursor until Next returns false, copying each line so that the result does
// not depend on the view that Next refills.
std::vector<std::string> WireLines(const InstallerWire& wire) {
  std::vector<std::string> lines;
  InstallerWire::Cursor cursor = wire.Lines();
  std::string_view line;
  while (cursor.Next(line)) lines.emplace_back(line);
  return lines;
}

TEST(InstallerWire, EachLineGetsCrLfAndTheLatin1BytesOfItsText) {
  // The input ends its lines with LF, LF and CR; each goes out as CR LF. The control character,
  // the tab and the trailing blank stay in the line.
  const InstallerWire wire(u"10 PRINT \"\u00E9\"\n\n\u00FF\x1A\t \r", "/d/VESKA.BAS");
  EXPECT_EQ(wire.LineCount(), 3u);
  EXPECT_EQ(WireLines(wire),
            (std::vector<std::string>{"10 PRINT \"\xE9\"\r\n", "\r\n", "\xFF\x1A\t \r\n"}));
  // The first line has 12 characters and the last has 4. With two terminator bytes each, the lines
  // take 14, 2 and 6 bytes.
  EXPECT_EQ(wire.ByteCount(), 14u + 2u + 6u);
}

TEST(InstallerWire, EmptyTextHasNoLines) {
  const InstallerWire wire(u"", "/d/VESKA.BAS");
  EXPECT_EQ(wire.LineCount(), 0u);
  EXPECT_TRUE(WireLines(wire).empty());
}

// After Release both counts are zero and a new cursor ends at once, so a released wire behaves
// like one built from empty text.
TEST(InstallerWire, ReleaseEmptiesIt) {
  InstallerWire wire(u"A\nB\n", "/d/VESKA.BAS");
  wire.Release();
  EXPECT_EQ(wire.LineCount(), 0u);
  EXPECT_EQ(wire.ByteCount(), 0u);
  EXPECT_TRUE(WireLines(wire).empty());
}

// The file's bytes straight to the wire, cut before decoding where the encoding allows, must
// come to what decoding the whole file and cutting the text gives.
struct BuildCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
};

class BuildTable : public testing::TestWithParam<BuildCase> {};

// Checks two routes against the same expected lines: BuildInstallerWire on the raw bytes, and the
// constructor on text decoded whole by the oracle. A difference in cutting or decoding between
// them fails one of the comparisons.
TEST_P(BuildTable, MatchesDecodingTheWholeFile) {
  const BuildCase& c = GetParam();
  const InstallerWire wire = BuildInstallerWire(c.content, "/d/VESKA.BAS");
  EXPECT_EQ(WireLines(wire), c.lines);
  EXPECT_EQ(wire.LineCount(), c.lines.size());
  EXPECT_EQ(
      WireLines(InstallerWire(DecodeInstallerText(c.content, "/d/VESKA.BAS"), "/d/VESKA.BAS")),
      c.lines);
}

// Expected lines include the CR LF added to each, also to a last line that had no terminator, such
// as B\x80 in EightBit. In UTF-16 a terminator or NUL is a whole two-byte unit: Utf16BeNul holds
// 00 41, 00 00, 00 42, so the zero byte inside 00 41 does not end the text but the unit 00 00
// does.
INSTANTIATE_TEST_SUITE_P(
    Contents, BuildTable,
    testing::Values(
        BuildCase{"Empty", "", {}},
        BuildCase{"EightBit", "A\xE9\r\n\n\rB\x80", {"A\xE9\r\n", "\r\n", "\r\n", "B\x80\r\n"}},
        BuildCase{"EightBitNul", "A\r\nB\0\xFF\n"s, {"A\r\n", "B\r\n"}},
        BuildCase{"Utf8",
                  "\xEF\xBB\xBF"
                  "A\xC3\xA9\r\r\nB",
                  {"A\xE9\r\n", "\r\n", "B\r\n"}},
        // After the NUL nothing is sent, so a character there that the code page lacks is no fault.
        BuildCase{"Utf8UnencodableAfterNul",
                  "\xEF\xBB\xBF"
                  "A\n\0\xE3\x81\x82"s,
                  {"A\r\n"}},
        BuildCase{"Utf16Le",
                  "\xFF\xFE"
                  "A\0\r\0\n\0\xE9\0"s,
                  {"A\r\n", "\xE9\r\n"}},
        BuildCase{"Utf16BeNul",
                  "\xFE\xFF"
                  "\0A\0\0\0B"s,
                  {"A\r\n"}}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

// The whole file must be valid UTF-8, the part after a NUL included, although that part is
// never sent.
TEST(BuildInstallerWire, InvalidUtf8AfterNulIsStillAnError) {
  try {
    // C3 starts a two-byte sequence and nothing follows it, so the content is invalid even though
    // the text ends at the NUL before it.
    BuildInstallerWire(
        "\xEF\xBB\xBF"
        "A\r\n\0\xC3"s,
        "/d/VESKA.BAS");
    FAIL() << "built a wire from invalid UTF-8";
  } catch (const EInstallerText& e) {
    EXPECT_EQ(e.What(), EInstallerText::Kind::InvalidUtf8);
  }
}

TEST(BuildInstallerWire, UnencodableLineIsNamed) {
  try {
    BuildInstallerWire(
        "\xEF\xBB\xBF"
        "A\nB\n\xE2\x82\xAC\n"s,
        "/d/VESKA.BAS");
    FAIL() << "built a wire with U+20AC";
  } catch (const EInstallerText& e) {
    EXPECT_EQ(e.What(), EInstallerText::Kind::Unencodable);
    EXPECT_EQ(e.Line(), 3u);
  }
}

// The line is counted from 1, and the character is given in the U+ notation that the message must
// contain.
struct UnencodableCase {
  const char* name;
  std::u16string text;
  std::size_t line;
  const char* character;
};

class UnencodableTable : public testing::TestWithParam<UnencodableCase> {};

TEST_P(UnencodableTable, NamesTheLineAndTheCharacter) {
  const UnencodableCase& c = GetParam();
  try {
    // The constructor itself has to throw, so an unencodable text leaves no wire object behind.
    InstallerWire wire(c.text, "/d/VESKA.BAS");
    FAIL() << "encoded a character beyond the code page";
  } catch (const EInstallerText& e) {
    const std::string message = e.what();
    EXPECT_EQ(e.What(), EInstallerText::Kind::Unencodable);
    EXPECT_EQ(e.Line(), c.line);
    EXPECT_NE(message.find("Line " + std::to_string(c.line) + " of /d/VESKA.BAS"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(c.character), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Characters, UnencodableTable,
    testing::Values(UnencodableCase{"Hiragana", u"10 REM\r\n20 PRINT \"\u3042\"\r\n", 2, "U+3042"},
                    UnencodableCase{"FirstLine", u"\u0100", 1, "U+0100"},
                    UnencodableCase{"AfterEncodableNonAscii", u"A\n\u00E9\n\u00E9\u20AC\n", 3,
                                    "U+20AC"},
                    UnencodableCase{"SurrogatePair", u"A\nB\nC\n\U0001F600", 4, "U+1F600"},
                    UnencodableCase{"LoneSurrogate", u"\xDC00"s, 1, "U+DC00"}),
    [](const testing::TestParamInfo<UnencodableCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
