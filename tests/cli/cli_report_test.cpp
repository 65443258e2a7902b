// What the program works out and prints: time left, progress line, results table, which outcome
// of several ports counts, which error means which status, the line settings it writes.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/exit_status.h"
#include "cli/line_settings.h"
#include "cli/progress_display.h"
#include "cli/progress_line.h"
#include "serial/com_error.h"
#include "terminal_screen.h"
#include "transfer/reply/device_reply_error.h"
#include "transfer/errors/transfer_errors.h"

namespace {

using namespace std::chrono_literals;

struct TimeLeftCase {
  const char* name;
  TransferProgress tally;
  PaceOfWire pace;
  std::chrono::milliseconds expected;
};

class TimeLeftTable : public testing::TestWithParam<TimeLeftCase> {};

TEST_P(TimeLeftTable, IsPausesPlusWireTime) {
  EXPECT_EQ(TimeLeft(GetParam().tally, GetParam().pace), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeLeftTable,
    testing::Values(
        // 300 lines of 32 bytes at 9600 8N1: 300 x 96 ms + (9600 + 1) bytes x 10 bits / 9600 =
        // 28800 + 10001.
        TimeLeftCase{"WholeFileAt9600", {0, 300, 0, 9600}, {96ms, 0ms, 10, 9600}, 38801ms},
        TimeLeftCase{"HalfWay", {150, 300, 4800, 9600}, {96ms, 0ms, 10, 9600}, 19401ms},
        // Only the 0x1A is left: one character on the wire.
        TimeLeftCase{"OnlyTheEndOfFileByte", {300, 300, 9600, 9600}, {96ms, 0ms, 10, 9600}, 1ms},
        // 7E2: 11 bits a character at 1200 baud, no line pause: 120 bytes + 0x1A.
        TimeLeftCase{"SevenEvenTwoAt1200", {0, 10, 0, 120}, {0ms, 0ms, 11, 1200}, 1109ms},
        // The char delay follows every byte of a line (and is counted for the 0x1A too).
        TimeLeftCase{"CharDelay", {2, 4, 20, 40}, {10ms, 5ms, 10, 9600}, 20ms + 21 * 5ms + 22ms}),
    [](const testing::TestParamInfo<TimeLeftCase>& info) { return std::string(info.param.name); });

TEST(WireFormat, BitsPerCharacterCountStartDataParityAndStop) {
  EXPECT_EQ(BitsPerCharacter(dbEight, prNone, sbOneStopBit), 10.0);
  EXPECT_EQ(BitsPerCharacter(dbSeven, prEven, sbTwoStopBits), 11.0);
  EXPECT_EQ(BitsPerCharacter(dbFive, prMark, sbOne5StopBits), 8.5);
}

TEST(ProgressText, LineShowsCountsPercentBytesAndTimes) {
  EXPECT_EQ(ProgressLine("/dev/ttyUSB0", {12, 300, 1234, 30100}, 3500ms, 29999ms),
            "/dev/ttyUSB0  line 12/300   4%  1.2 kB/30.1 kB  0:03 elapsed  0:29 left");
  EXPECT_EQ(ProgressLine("COM7", {0, 0, 0, 0}, 0ms, 1ms),
            "COM7  line 0/0   0%  0 B/0 B  0:00 elapsed  0:00 left");
  EXPECT_EQ(ClockText(3723s), "1:02:03");
  EXPECT_EQ(ByteText(2500000), "2.5 MB");
}

TEST(ProgressText, TableLinesUpColumnsInTheOrderGiven) {
  const std::string table = ResultTable({
      {"/dev/pts/3", ExitStatus::Sent, "", 300, 300, 38800ms},
      {"/dev/ttyUSB10", ExitStatus::Write, "time-out", 12, 300, 1500ms},
      {"B", ExitStatus::Interrupted, "", 7, 300, 700ms},
  });
  EXPECT_EQ(table,
            "PORT           RESULT          LINES    TIME\n"
            "/dev/pts/3     sent          300/300  38.8 s\n"
            "/dev/ttyUSB10  write failed   12/300   1.5 s\n"
            "B              interrupted     7/300   0.7 s\n");
}

TEST(ProgressText, DisplayRewritesItsOwnLinesOnly) {
  std::ostringstream terminal;
  ProgressDisplay display(terminal);
  display.Draw({"a 1", "b 1"});
  EXPECT_EQ(terminal.str(), "\r\x1b[2Ka 1\n\r\x1b[2Kb 1\n");
  terminal.str("");
  display.Draw({"a 2", "b 2"});
  EXPECT_EQ(terminal.str(), "\x1b[2A\r\x1b[2Ka 2\n\r\x1b[2Kb 2\n");
}

// Each port's line as a long name makes it: wider than the terminal.
std::vector<std::string> PortLines(int ports, int round) {
  std::vector<std::string> lines;
  for (int i = 0; i < ports; ++i)
    lines.push_back("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285B" + std::to_string(i) +
                    "-if00-port0  line " + std::to_string(round) + "/300   1%  0:0" +
                    std::to_string(round) + " elapsed");
  return lines;
}

struct FitCase {
  const char* name;
  int ports, columns, rows;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class DisplayFit : public testing::TestWithParam<FitCase> {};

// Redrawn many times on a terminal of the given size: the screen holds exactly the last drawing,
// nothing scrolled away, no stale copy of any line, and each line fits on its row.
TEST_P(DisplayFit, LeavesOnlyTheLastDrawing) {
  const FitCase& c = GetParam();
  TerminalScreen screen(c.columns, c.rows);
  std::ostringstream terminal;
  ProgressDisplay display(terminal);
  std::vector<std::string> last;
  for (int round = 1; round <= 6; ++round) {
    // The number of ports shown shrinks once, as when a summary takes the place of some.
    const int ports = round == 4 ? std::max(1, c.ports - 2) : c.ports;
    last = FitToTerminal(PortLines(ports, round), {c.columns, c.rows}, [&](std::size_t first) {
      return "+ " + std::to_string(ports - static_cast<int>(first)) + " more";
    });
    display.Draw(last);
    screen.Feed(terminal.str());
    terminal.str("");
  }
  EXPECT_TRUE(screen.ScrolledOff().empty()) << screen.ScrolledOff().size() << " rows scrolled off";
  std::vector<std::string> shown = screen.Screen();
  ASSERT_LE(last.size(), shown.size());
  for (std::size_t i = 0; i < last.size(); ++i) {
    EXPECT_EQ(shown[i], last[i]) << "row " << i;
    EXPECT_LT(last[i].size(), static_cast<std::size_t>(c.columns)) << "row " << i;
  }
  for (std::size_t i = last.size(); i < shown.size(); ++i)
    EXPECT_EQ(shown[i], "") << "stale row " << i;
  if (c.ports >= c.rows) {
    EXPECT_EQ(last.back().rfind("+ ", 0), 0u) << "a summary line in place of the rest";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DisplayFit,
    testing::Values(FitCase{"NarrowTerminal", 3, 80, 24}, FitCase{"MorePortsThanRows", 32, 80, 24},
                    FitCase{"TinyTerminal", 8, 20, 4}, FitCase{"OnePortOneRowLeft", 1, 40, 2}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Widths count characters, two columns for a wide one, and a cut never splits a character.
TEST(ProgressText, WidthCountsCharactersNotBytes) {
  EXPECT_EQ(DisplayWidth("COM7"), 4u);
  EXPECT_EQ(DisplayWidth("/dev/\xC3\xA9"), 6u);             // é: one column
  EXPECT_EQ(DisplayWidth("\xE3\x83\x9D\xE3\x83\xBC"), 4u);  // ポー: two columns each
  EXPECT_EQ(CutToWidth("\xE3\x83\x9D\xE3\x83\xBC", 3), "\xE3\x83\x9D");
  EXPECT_EQ(CutToWidth("ab\xC3\xA9"
                       "cd",
                       3),
            "ab\xC3\xA9");
  EXPECT_EQ(CutToWidth("abc", 10), "abc");
}

struct WorseCase {
  ExitStatus a, b, worse;
};

TEST(ExitStatusOrder, WorstOutcomeWinsEitherWayRound) {
  const WorseCase cases[] = {
      {ExitStatus::Sent, ExitStatus::Port, ExitStatus::Port},
      {ExitStatus::Port, ExitStatus::Write, ExitStatus::Write},
      {ExitStatus::Write, ExitStatus::Interrupted, ExitStatus::Interrupted},
      {ExitStatus::File, ExitStatus::TextRefused, ExitStatus::TextRefused},
      {ExitStatus::TextRefused, ExitStatus::Port, ExitStatus::Port},
      {ExitStatus::Port, ExitStatus::Internal, ExitStatus::Internal},
      {ExitStatus::Sent, ExitStatus::ReplyFile, ExitStatus::ReplyFile},
      {ExitStatus::ReplyFile, ExitStatus::File, ExitStatus::File},
      {ExitStatus::ReplyFile, ExitStatus::Write, ExitStatus::Write},
      {ExitStatus::Sent, ExitStatus::Sent, ExitStatus::Sent},
  };
  for (const WorseCase& c : cases) {
    EXPECT_EQ(Worse(c.a, c.b), c.worse) << static_cast<int>(c.a) << " " << static_cast<int>(c.b);
    EXPECT_EQ(Worse(c.b, c.a), c.worse) << static_cast<int>(c.b) << " " << static_cast<int>(c.a);
  }
}

TEST(ExitStatusOrder, EachErrorHasItsStatus) {
  EXPECT_EQ(StatusOfError(EComPort(ceOpen, 2)), ExitStatus::Port);
  EXPECT_EQ(StatusOfError(EComPort(ceLineState, 22)), ExitStatus::Port);
  EXPECT_EQ(StatusOfError(EComPort(cePurge, 5)), ExitStatus::Port);
  EXPECT_EQ(StatusOfError(EComPort(ceWrite, 5)), ExitStatus::Write);
  // The device did not take the program as sent, or could not be read meanwhile: it may hold part.
  EXPECT_EQ(StatusOfError(EComPort(ceRead, 5)), ExitStatus::Write);
  EXPECT_EQ(StatusOfError(EDeviceReply::Differs(12, 7, 'A', 'B')), ExitStatus::Write);
  EXPECT_EQ(StatusOfError(EShortWrite(EShortWrite::Part::Line, 3, 9, 4, 20)), ExitStatus::Write);
  EXPECT_EQ(StatusOfError(EInstallerFile("/x/VESKA.BAS", 2)), ExitStatus::File);
  EXPECT_EQ(StatusOfError(EInstallerText(EInstallerText::Kind::InvalidUtf8, "/x/VESKA.BAS")),
            ExitStatus::TextRefused);
  EXPECT_EQ(StatusOfError(std::bad_alloc()), ExitStatus::Internal);
}

struct FlowCase {
  const char* name;
  CliFlow flow;
  TFlowControl preset;
  bool outCTS, outDSR, xonXoff;
  TDTRFlowControl dtr;
};

TEST(LineSettings, FlowNamesGiveThePortsSettings) {
  const FlowCase cases[] = {
      {"none", CliFlow::None, fcNone, false, false, false, dtrEnable},
      {"xonxoff", CliFlow::XonXoff, fcSoftware, false, false, true, dtrEnable},
      {"rtscts", CliFlow::RtsCts, fcHardware, true, false, false, dtrEnable},
      {"dtrdsr", CliFlow::DtrDsr, fcNone, false, true, false, dtrHandshake},
  };
  for (const FlowCase& c : cases) {
    CliSettings s;
    s.flow = c.flow;
    s.baud = {br19200};
    s.dataBits = dbSeven;
    s.parity = prOdd;
    s.stopBits = sbTwoStopBits;
    TComPort port;
    ApplyLineSettings(port, "/dev/pts/99", s);
    EXPECT_FALSE(port.Connected()) << c.name;
    EXPECT_EQ(port.Port(), "/dev/pts/99") << c.name;
    EXPECT_EQ(port.FlowControl().FlowControl(), c.preset) << c.name;
    EXPECT_EQ(port.FlowControl().OutCTSFlow(), c.outCTS) << c.name;
    EXPECT_EQ(port.FlowControl().OutDSRFlow(), c.outDSR) << c.name;
    EXPECT_EQ(port.FlowControl().XonXoffOut(), c.xonXoff) << c.name;
    EXPECT_EQ(port.FlowControl().ControlDTR(), c.dtr) << c.name;
    EXPECT_EQ(port.BaudRate(), br19200) << c.name;
    EXPECT_EQ(port.DataBits(), dbSeven) << c.name;
    EXPECT_EQ(port.Parity().Bits(), prOdd) << c.name;
    EXPECT_EQ(port.StopBits(), sbTwoStopBits) << c.name;
    // No line events: the port starts no watcher thread.
    EXPECT_TRUE(port.Events().Empty()) << c.name;
  }
}

// A rate outside the window's list is the Custom choice with the number as the custom rate,
// which the device layer asks the driver for.
TEST(LineSettings, RateOutsideTheListIsTheCustomRate) {
  CliSettings s;
  s.baud = {brCustom, 31250, true};
  TComPort port;
  ApplyLineSettings(port, "/dev/pts/99", s);
  EXPECT_EQ(port.BaudRate(), brCustom);
  EXPECT_EQ(port.CustomBaudRate(), 31250);
}

}  // namespace
