// What the user reads when a transfer stops: the texts of a write cut short and of a line that
// cannot be sent as it stands. Portable: built on Linux and into the Windows test program, where
// the characters used here are outside both Latin-1 and code page 1252.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "transfer/installer/installer_wire.h"
#include "transfer/errors/transfer_errors.h"

namespace {

struct ShortWriteCase {
  const char* name;
  EShortWrite::Part part;
  std::size_t line, lineCount, sent, total;
  const char* text;
};

void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.name; }

class ShortWriteTexts : public testing::TestWithParam<ShortWriteCase> {};

TEST_P(ShortWriteTexts, SayWhatWasCutShort) {
  const ShortWriteCase& c = GetParam();
  const EShortWrite error(c.part, c.line, c.lineCount, c.sent, c.total);
  EXPECT_STREQ(error.what(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ShortWriteTexts,
    testing::Values(
        ShortWriteCase{
            "LineNothingSent", EShortWrite::Part::Line, 1, 2, 0, 12,
            "The write of line 1 of 2 timed out: only 0 of its 12 bytes went out, so the device holds "
            "an incomplete program"},
        ShortWriteCase{
            "LinePartlySent", EShortWrite::Part::Line, 7, 30, 5, 14,
            "The write of line 7 of 30 timed out: only 5 of its 14 bytes went out, so the device holds "
            "an incomplete program"},
        // One byte that either went or did not: a count of it tells the user nothing.
        ShortWriteCase{
            "EndOfFileByte", EShortWrite::Part::EndOfFile, 0, 2, 0, 1,
            "The write of the end-of-file byte 0x1A timed out: it was not sent, so the device holds an "
            "incomplete program"},
        ShortWriteCase{
            "LineEnd", EShortWrite::Part::LineEnd, 0, 2, 0, 2,
            "The write of the line end that closes the line cut off last time timed out: only 0 of its "
            "2 bytes went out, so the device holds an incomplete program"}),
    [](const testing::TestParamInfo<ShortWriteCase>& info) {
      return std::string(info.param.name);
    });

struct CharacterCase {
  const char* name;
  std::u16string text;
  std::size_t line;
  const char* character;
};

void PrintTo(const CharacterCase& c, std::ostream* os) { *os << c.name; }

class UnencodableCharacterTexts : public testing::TestWithParam<CharacterCase> {};

// The character is named by its code point; a pair of UTF-16 halves is one character.
TEST_P(UnencodableCharacterTexts, NameTheLineAndTheCharacter) {
  const CharacterCase& c = GetParam();
  try {
    InstallerWire wire(c.text, "/d/VESKA.BAS");
    FAIL() << "encoded a character beyond the code page";
  } catch (const EInstallerText& e) {
    EXPECT_EQ(e.What(), EInstallerText::Kind::Unencodable);
    EXPECT_EQ(e.Line(), c.line);
    EXPECT_EQ(std::string(e.what()),
              "Line " + std::to_string(c.line) + " of /d/VESKA.BAS holds the character " +
                  c.character + ", which the 8-bit code page cannot carry; nothing was sent");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Characters, UnencodableCharacterTexts,
    testing::Values(
        CharacterCase{"Hiragana", u"10 REM\r\n20 PRINT \"\u3042\"\r\n", 2, "U+3042"},
        CharacterCase{"OutsideTheBasicPlane", u"A\nB\n10 PRINT \"\U0001F600\"\n", 3, "U+1F600"},
        CharacterCase{"LastPlane", u"\U0010FFFD", 1, "U+10FFFD"},
        CharacterCase{"AfterAnEncodableOne", u"\u00E9\U0001F600", 1, "U+1F600"},
        // Halves without their partner are named as they stand.
        CharacterCase{"LoneFirstHalf", std::u16string(u"A") + char16_t(0xD83D), 1, "U+D83D"},
        CharacterCase{"FirstHalfBeforeAnother", std::u16string(u"A") + char16_t(0xD83D) + u"B", 1,
                      "U+D83D"},
        CharacterCase{"LoneSecondHalf", std::u16string(1, char16_t(0xDC00)), 1, "U+DC00"}),
    [](const testing::TestParamInfo<CharacterCase>& info) { return std::string(info.param.name); });

}  // namespace
