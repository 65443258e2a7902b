// The pure pieces that read a device's answers: the prompt's escapes, the prompt matcher, the
// echo check with its line-end rule, the bounded tail of what the device sent, the messages.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "transfer/reply/device_reply_error.h"
#include "transfer/reply/echo_check.h"
#include "transfer/reply/escaped_text.h"
#include "transfer/reply/prompt_matcher.h"
#include "transfer/reply/recent_bytes.h"

namespace {

// Runs the pieces that read a device's replies on plain strings, without a port or any waiting.
// Escaped text is turned into bytes for a prompt, and bytes into printable text for messages.
// PromptMatcher and EchoCheck take a reply in chunks and keep their state from one Feed to the
// next, while the count Feed returns is for the chunk just given. The last tests cover the bounded
// tail of the reply and the error messages that quote it.
TEST(EscapedText, UnescapesTheKnownEscapesAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;  // nullopt: refused
  };
  // A hex escape takes exactly two digits in either case, so \x4 is refused, and so is \t. The row
  // with \x00 gives its length, 4, because the literal would otherwise end at the NUL.
  const Case cases[] = {
      {"Ok", "Ok"},
      {">", ">"},
      {"\\r\\n>", "\r\n>"},
      {"\\x1b[K\\x00", std::string("\x1b[K\0", 4)},
      {"\\xfF", "\xff"},
      {"a\\\\b", "a\\b"},
      {"", ""},
      {"\\t", std::nullopt},
      {"\\x4", std::nullopt},
      {"\\xg0", std::nullopt},
      {"end\\", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(UnescapeText(c.text, problem), c.bytes) << c.text;
    // The problem text is filled exactly when the escape is refused, so a caller can tell the two
    // apart by either result.
    EXPECT_EQ(problem.empty(), c.bytes.has_value()) << c.text << ": " << problem;
  }
}

TEST(EscapedText, ShowsWhatADeviceSentPrintably) {
  // A backslash is doubled, so a real one cannot be mistaken for the start of an escape.
  const std::pair<std::string, std::string> cases[] = {
      {"Ok\r\n>", "Ok\\r\\n>"},
      {std::string("\x1b[2J\0\x7f\xfe", 7), "\\x1B[2J\\x00\\x7F\\xFE"},
      {"C:\\", "C:\\\\"},
      {"", ""},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(EscapeForDisplay(bytes), shown) << shown;
}

// Each case feeds its chunks in order; `at` is the chunk and the count Feed returns for the
// first whole prompt, or -1 when none comes.
TEST(PromptMatcher, FindsThePromptOnlyWhereItStartsALineAcrossChunks) {
  struct Case {
    const char* what;
    std::string prompt;
    std::vector<std::string> chunks;
    int chunk;  // -1: no match
    std::size_t count;
  };
  // The count runs up to and including the prompt's last byte: 14 characters, CR LF and > make 17.
  // In OkOk> the second Ok does not start a line, so the match waits for the next chunk. In
  // Ok\rOk\r\n the CR that broke off the first try also starts a new line, so the second try
  // matches and ends at 3 + 4 = 7.
  const Case cases[] = {
      {"first thing sent", ">", {">"}, 0, 1},
      {"after the echo's line end", ">", {"10 PRINT\r\n", "> "}, 1, 1},
      {"inside the echo does not count", ">", {"IF A>B THEN 20\r"}, -1, 0},
      {"inside the echo, then on its own line", ">", {"IF A>B THEN 20\r\n>"}, 0, 17},
      {"split over chunks", "Ok", {"10 X\r\nO", "k\r\n"}, 1, 1},
      {"a false start on the same line", "Ok>", {"\nOkOk>", "\nOk>"}, 1, 4},
      {"a false start that ends a line", "Ok\r\n", {"Ok\rOk\r\n"}, 0, 7},
      {"half a prompt never matches", "READY.", {"\r\nREA", "DY", "\r\n"}, -1, 0},
      {"a prompt anchored by its own line end counts anywhere", "\n>", {"abc\n>"}, 0, 5},
      {"garbage", ">", {std::string("\xff\xfe\x00\x01", 4), "#$%"}, -1, 0},
  };
  for (const Case& c : cases) {
    PromptMatcher matcher(c.prompt);
    int matchedIn = -1;
    std::size_t count = 0;
    // Feeding stops at the first match, so count belongs to the chunk in matchedIn.
    for (std::size_t i = 0; i < c.chunks.size() && matchedIn < 0; ++i) {
      if (std::optional<std::size_t> n = matcher.Feed(c.chunks[i])) {
        matchedIn = static_cast<int>(i);
        count = *n;
      }
    }
    EXPECT_EQ(matchedIn, c.chunk) << c.what;
    if (c.chunk >= 0) EXPECT_EQ(count, c.count) << c.what;
  }
}

TEST(PromptMatcher, RestartForgetsHalfAPrompt) {
  PromptMatcher matcher("Ok");
  EXPECT_EQ(matcher.Feed("O"), std::nullopt);
  matcher.Restart();
  // Without the restart this k would complete the prompt, as in the split case of the table above.
  EXPECT_EQ(matcher.Feed("k"), std::nullopt);
  EXPECT_EQ(matcher.Feed("\nOk"), 3u);
}

// What each device's echo of the line "10 A" (sent with CR LF) looks like, and what the check says.
TEST(EchoCheck, MatchesTheLineAndAnyFormOfItsLineEnd) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> chunks;
    EchoCheck::State state;
    std::size_t taken;  // of the last chunk
    EchoCheck::Difference where;
  };
  using S = EchoCheck::State;
  // The first CR or LF after the text completes the match, so "10 A\r\n" takes 4 + 1 = 5 bytes and
  // leaves the LF. Such a leftover is skipped before the next line: 3 line-end bytes, 4 of text
  // and 1 CR make 8. Once matched, further chunks take 0. A differing byte is counted as taken,
  // and columns start at 1.
  const Case cases[] = {
      {"CR LF as sent", "10 A", {"10 A\r\n"}, S::Matched, 5, {}},
      {"CR echoed as CR LF, then a prompt",
       "10 A",
       {"10 ", "A\r\n", "\r\nOk\r\n"},
       S::Matched,
       0,
       {}},
      {"CR only", "10 A", {"10 A\r"}, S::Matched, 5, {}},
      {"LF only", "10 A", {"10 A\n>"}, S::Matched, 5, {}},
      {"the previous line's tail first", "20 B", {"\n\r\n20 B\r\n"}, S::Matched, 8, {}},
      {"an empty line", "", {"\r\n"}, S::Matched, 1, {}},
      {"not yet complete", "10 A", {"10 "}, S::Waiting, 3, {}},
      {"line end still missing", "10 A", {"10 A"}, S::Waiting, 4, {}},
      {"a lost character", "10 PRINT", {"10 PINT\r\n"}, S::Differs, 5, {5, 'R', 'I'}},
      {"something else instead of the line end", "10 A", {"10 AB"}, S::Differs, 5, {5, '\r', 'B'}},
      {"an empty line echoed as a prompt", "", {">"}, S::Differs, 1, {1, '\r', '>'}},
      {"upper-cased by the device", "10 print", {"10 PRINT"}, S::Differs, 4, {4, 'p', 'P'}},
  };
  for (const Case& c : cases) {
    EchoCheck check;
    check.Expect(c.line);
    std::size_t taken = 0;
    for (const std::string& chunk : c.chunks) taken = check.Feed(chunk);
    EXPECT_EQ(check.Now(), c.state) << c.what;
    EXPECT_EQ(taken, c.taken) << c.what;
    // Where is compared only for a difference; the other rows leave it at its default.
    if (c.state == S::Differs) {
      EXPECT_EQ(check.Where().column, c.where.column) << c.what;
      EXPECT_EQ(check.Where().sent, c.where.sent) << c.what;
      EXPECT_EQ(check.Where().echoed, c.where.echoed) << c.what;
    }
  }
}

TEST(RecentBytes, KeepsOnlyTheLastBytesHoweverMuchComes) {
  RecentBytes recent(8);
  recent.Add("abc");
  EXPECT_EQ(recent.Text(), "abc");
  recent.Add("defghij");
  // 3 + 7 bytes are 10, so the oldest two, a and b, drop out.
  EXPECT_EQ(recent.Text(), "cdefghij");
  // One addition far larger than the limit still leaves just its own last 8 bytes, five x and END.
  recent.Add(std::string(1 << 20, 'x') + "END");
  EXPECT_EQ(recent.Text(), "xxxxxEND");
}

TEST(DeviceReplyMessages, NameTheLineTheColumnAndWhatTheDeviceSent) {
  using K = EDeviceReply::Kind;
  using std::chrono::milliseconds;
  // The fourth argument of Missing is the number of bytes already echoed. With 4 the message names
  // column 5 and says "nothing more"; with 0 it names no column.
  const std::pair<EDeviceReply, std::string> cases[] = {
      {EDeviceReply::Differs(12, 7, 'A', 'B'), "line 12, column 7: sent 'A', device echoed 'B'"},
      {EDeviceReply::Differs(3, 5, '\r', '>'), "line 3, column 5: sent '\\r', device echoed '>'"},
      {EDeviceReply::Missing(K::NoEcho, 12, "", 0, milliseconds(5000), ""),
       "line 12: the device echoed nothing within 5000 ms; it sent nothing"},
      {EDeviceReply::Missing(K::NoEcho, 2, "", 4, milliseconds(300), "10 A"),
       "line 2, column 5: the device echoed nothing more within 300 ms; it sent last: '10 A'"},
      {EDeviceReply::Missing(K::NoPrompt, 4, "Ok\r\n", 0, milliseconds(2000),
                             "\x07Syntax error\r\nO"),
       "line 4: the device sent no prompt 'Ok\\r\\n' within 2000 ms; it sent last: '\\x07Syntax error\\r\\nO'"},
  };
  for (const auto& [error, message] : cases) EXPECT_EQ(std::string(error.what()), message);
}

}  // namespace
