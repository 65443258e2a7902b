// The ANSI code page that decodes installer files without a byte-order mark, and the system's
// error texts. The test script runs these tests once per code page: LC_ALL picks Wine's for 1252
// and 932; a copy of the program whose manifest asks for UTF-8 runs them under 65001, as on a
// Windows set to "Use Unicode UTF-8 for worldwide language support".
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "transfer/installer/code_page.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/errors/system_error_text.h"
#include "transfer/errors/transfer_errors.h"

namespace {

UINT ExpectedCodePage() {
  const char* text = std::getenv("VESKA_EXPECT_ACP");
  return text ? static_cast<UINT>(std::atoi(text)) : 0;
}

// Skips unless the process runs with the given ANSI code page.
#define REQUIRE_CODE_PAGE(cp)                                                                   \
  do {                                                                                          \
    if (GetACP() != (cp)) GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not " << (cp); \
  } while (0)

TEST(Win32CodePage, IsTheOneTheTestScriptAskedFor) {
  if (ExpectedCodePage() == 0) GTEST_SKIP() << "VESKA_EXPECT_ACP not set";
  EXPECT_EQ(GetACP(), ExpectedCodePage());
}

struct DecodeCase {
  const char* bytes;
  const char16_t* text;
};

TEST(Win32CodePage, Windows1252DecodesEveryByteAndEncodesItBack) {
  REQUIRE_CODE_PAGE(1252u);
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::u16string text = DecodeCodePage(everyByte);
  ASSERT_EQ(text.size(), 256u);  // one character per byte
  std::string back;
  ASSERT_TRUE(EncodeCodePage(text, back));
  EXPECT_EQ(back, everyByte);

  const DecodeCase cases[] = {
      {"A", u"A"}, {"\x80", u"\u20AC"}, {"\xE9", u"\u00E9"}, {"\x9F", u"\u0178"}};
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeCodePage(c.bytes), c.text) << c.bytes;
}

TEST(Win32CodePage, Windows932RoundTripsAShiftJisFile) {
  REQUIRE_CODE_PAGE(932u);
  // A BASIC line with double-byte kana and kanji, half-width katakana, a backslash and Ctrl-Z.
  const std::string file =
      "10 PRINT \"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd \x93\xfa\x96\x7b\"\r\n"
      "20 REM \xb1\xb2\xb3 C:\\VESKA\r\n\x1A";
  const std::u16string text = DecodeCodePage(file);
  EXPECT_EQ(text.substr(0, 10), u"10 PRINT \"");
  EXPECT_EQ(text.substr(10, 8), u"\u3053\u3093\u306B\u3061\u306F \u65E5\u672C");
  std::string back;
  ASSERT_TRUE(EncodeCodePage(text, back));
  EXPECT_EQ(back, file);

  const DecodeCase cases[] = {{"\x82\xa0", u"\u3042"}, {"\xb1", u"\uFF71"}, {"\\", u"\\"}};
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeCodePage(c.bytes), c.text) << c.bytes;

  // A broken double-byte sequence does not reject the file: the rest still decodes.
  const std::u16string broken = DecodeCodePage("A\x82\r\nB\x82");
  ASSERT_GE(broken.size(), 3u);
  EXPECT_EQ(broken.front(), u'A');
  EXPECT_NE(broken.find(u'B'), std::u16string::npos);
}

TEST(Win32CodePage, ACharacterOutsideTheCodePageIsNotEncoded) {
  // Each would have a best-fit look-alike; none may be sent as one.
  const char16_t* outside = nullptr;
  if (GetACP() == 1252u)
    outside = u"\u3042\u0100\u2200";
  else if (GetACP() == 932u)
    outside = u"\u00E9\u0100\u20AC";
  else if (GetACP() == CP_UTF8)
    outside = u"\xD800\xDBFF\xDC00";  // each half alone
  else
    GTEST_SKIP() << "no cases for code page " << GetACP();
  for (const char16_t* c = outside; *c; ++c) {
    std::string out;
    EXPECT_FALSE(EncodeCodePage(std::u16string(1, *c), out)) << static_cast<unsigned>(*c);
    EXPECT_FALSE(EncodeCodePage(u"AB" + std::u16string(1, *c), out)) << static_cast<unsigned>(*c);
  }
  std::string out = "stale";
  EXPECT_TRUE(EncodeCodePage(u"", out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(DecodeCodePage(""), u"");
}

// A line of an 8-bit file either goes out as its stored bytes or, where the code page does not
// give those bytes back (decoding and encoding again changes them), the transfer refuses before
// anything is sent, naming the line and the first byte that would change.
struct StoredLineCase {
  const char* name;
  std::string line;
  std::size_t firstChangedByte;  // 1-based; 0: the line goes out as stored
};

std::vector<StoredLineCase> StoredLineCases(UINT codePage) {
  if (codePage == 1252u) {
    // Every byte but CR, LF and NUL, which end lines, the five bytes 1252 leaves unassigned among
    // them: each comes back as itself.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
      if (b != '\r' && b != '\n') everyByte += static_cast<char>(b);
    return {{"EveryByte", everyByte, 0}, {"Latin1Cafe", "10 PRINT \"caf\xE9\"", 0}};
  }
  if (codePage == 932u) {
    return {
        {"ShiftJisKanaKanjiAndHalfWidth",
         "10 PRINT \"\x82\xb1\x82\xf1 \x93\xfa\x96\x7b \xb1\xb2\" \\", 0},
        {"TrailByteThatIsABackslash", "20 REM \x95\x5c", 0},
        // Characters stored twice in the code page come back in their other form.
        {"NecRow13Duplicate", "10 A\x87\x90", 5},
        {"IbmExtensionWithANecTwin", "10 A\xFA\x4A", 5},
        {"NecSelectedIbmExtension", "10 A\xED\x40", 5},
        {"TheThreeInOneLine", "\x87\x90 \xFA\x4A \xED\x40", 1},
        // Latin-1 bytes are lead bytes here: "caf\xE9" would arrive as "caf 81 45".
        {"Latin1Cafe", "10 PRINT \"caf\xE9\"", 14},
        {"LeadByteAtTheLineEnd", "AB\x82", 3},
    };
  }
  if (codePage == CP_UTF8) {
    return {
        {"Utf8", "10 PRINT \"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\"", 0},
        {"StoredReplacementCharacter", "\xEF\xBF\xBD", 0},
        // Every byte that is not UTF-8 would arrive as EF BF BD.
        {"Latin1Cafe", "10 PRINT \"caf\xE9\"", 14},
        {"Overlong", "A\xC0\xAF", 2},
        {"EncodedSurrogate", "AB\xED\xA0\x80", 3},
        {"Truncated", "ABC\xE6\x97", 4},
        {"StrayContinuation", "\x80", 1},
    };
  }
  return {};
}

TEST(Win32CodePage, EightBitLinesGoOutAsStoredOrAreRefused) {
  const std::vector<StoredLineCase> cases = StoredLineCases(GetACP());
  if (cases.empty()) GTEST_SKIP() << "no cases for code page " << GetACP();
  const std::string path = "C:\\d\\VESKA.BAS";
  for (const StoredLineCase& c : cases) {
    const std::string content = "10 REM\r\n" + c.line + "\r\n30 END\r\n";
    try {
      const InstallerWire wire = BuildInstallerWire(content, path);
      std::vector<std::string> lines;
      InstallerWire::Cursor cursor = wire.Lines();
      for (std::string_view line; cursor.Next(line);) lines.emplace_back(line);
      EXPECT_EQ(c.firstChangedByte, 0u) << c.name << ": sent although its bytes do not come back";
      EXPECT_EQ(lines, (std::vector<std::string>{"10 REM\r\n", c.line + "\r\n", "30 END\r\n"}))
          << c.name;
    } catch (const EInstallerText& e) {
      const std::string message = e.what();
      EXPECT_NE(c.firstChangedByte, 0u) << c.name << ": refused: " << message;
      EXPECT_EQ(e.What(), EInstallerText::Kind::BytesNotKept) << c.name;
      EXPECT_EQ(e.Line(), 2u) << c.name;
      EXPECT_EQ(message,
                "Line 2 of " + path + " holds bytes that code page " + std::to_string(GetACP()) +
                    " does not give back as stored, from byte " +
                    std::to_string(c.firstChangedByte) + " of the line on; nothing was sent")
          << c.name;
    }
  }
}

bool IsUtf8(const std::string& text) {
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

TEST(Win32SystemErrorText, GivesTheSystemsTextInUtf8) {
  // Wine's texts differ from Windows' own, so codes are told apart rather than texts compared.
  const std::string notFound = SystemErrorText(ERROR_FILE_NOT_FOUND);
  const std::string denied = SystemErrorText(ERROR_ACCESS_DENIED);
  const std::string sharing = SystemErrorText(ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(notFound.empty());
  EXPECT_FALSE(denied.empty());
  EXPECT_FALSE(sharing.empty());
  EXPECT_NE(notFound, denied);
  EXPECT_NE(denied, sharing);
  EXPECT_TRUE(IsUtf8(notFound) && IsUtf8(denied) && IsUtf8(sharing));
  EXPECT_EQ(SystemErrorText(0x2FFFFFF0), "");  // no text for the code
}

}  // namespace
