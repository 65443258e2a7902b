// The ANSI code page that decodes installer files without a byte-order mark, and the system's
// error texts. The test script runs this program once per code page (LC_ALL picks Wine's).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "transfer/code_page.h"
#include "transfer/system_error_text.h"

namespace {

UINT ExpectedCodePage() {
  const char* text = std::getenv("VESKA_EXPECT_ACP");
  return text ? static_cast<UINT>(std::atoi(text)) : 0;
}

// Skips unless the process runs with the given ANSI code page.
#define REQUIRE_CODE_PAGE(cp)                                                          \
  do {                                                                                 \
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

  const DecodeCase cases[] = {{"A", u"A"}, {"\x80", u"\u20AC"}, {"\xE9", u"\u00E9"}, {"\x9F", u"\u0178"}};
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
  if (GetACP() == 1252u) outside = u"\u3042\u0100\u2200";
  else if (GetACP() == 932u) outside = u"\u00E9\u0100\u20AC";
  else GTEST_SKIP() << "no cases for code page " << GetACP();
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
