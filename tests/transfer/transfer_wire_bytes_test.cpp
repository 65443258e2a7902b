// What a successful transfer puts on the wire, byte for byte, and what it leaves behind.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "transfer_fixture.h"

namespace {

using namespace std::string_literals;

struct WireCase {
  const char* name;
  std::string file;
  std::string wire;
  std::size_t lines;
};

// The Latin-1 bytes 0x80 to 0xFF, as an 8-bit file stores them.
std::string HighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

class WireTable : public TransferTest, public testing::WithParamInterface<WireCase> {};

TEST_P(WireTable, SendsEachLineWithCrLfThenCtrlZ) {
  const WireCase& c = GetParam();
  dir.Write("VESKA.BAS", c.file);
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(DeviceGot(c.wire.size()), c.wire);
  // One write per line, then the one of 0x1A.
  EXPECT_EQ(lamp.writes.size(), c.lines + 1);
  // Each line is reported, "N of M", before its write starts.
  std::vector<RecordingHost::Progress> progress;
  for (std::size_t n = 1; n <= c.lines; ++n) progress.push_back({n, c.lines, n - 1});
  EXPECT_EQ(host.progress, progress);
  EXPECT_EQ(host.log, kSucceeded);
  EXPECT_FALSE(host.portOpenAtDone);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(lamp.opens.size(), 1u);
  EXPECT_EQ(lamp.closes.size(), 1u);
}

// Text stored as UTF-16 with its mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

const std::u16string kProgramText = u"10 PRINT \"\u00E9t\u00E9\"\r\n20 END\r\n";
const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kProgram = "10 PRINT \"\xE9t\xE9\"\r\n20 END\r\n";
const std::string kProgramWire = "10 PRINT \"\xE9t\xE9\"\r\n20 END\r\n\x1A";

INSTANTIATE_TEST_SUITE_P(
    Files, WireTable,
    testing::Values(
        WireCase{"Empty", "", "\x1A", 0}, WireCase{"Utf8MarkOnly", kUtf8Mark, "\x1A", 0},
        WireCase{"Utf16MarkOnly", "\xFF\xFE", "\x1A", 0},
        WireCase{"TwoLinesWithFinalCrLf", "A\r\nB\r\n", "A\r\nB\r\n\x1A", 2},
        WireCase{"TwoLinesWithoutFinalCrLf", "A\r\nB", "A\r\nB\r\n\x1A", 2},
        WireCase{"LoneLf", "A\nB\n", "A\r\nB\r\n\x1A", 2},
        WireCase{"LoneCr", "A\rB\r", "A\r\nB\r\n\x1A", 2},
        WireCase{"LfCrGivesEmptyLine", "A\n\rB", "A\r\n\r\nB\r\n\x1A", 3},
        WireCase{"CrCrLfGivesEmptyLine", "A\r\r\nB", "A\r\n\r\nB\r\n\x1A", 3},
        WireCase{"NulEndsTheText", "10 A\r\n20 B\0 junk\r\n30 C\r\n"s, "10 A\r\n20 B\r\n\x1A", 2},
        WireCase{"LastLineLoneCtrlZ", "10 END\r\n\x1A", "10 END\r\n\x1A\r\n\x1A", 2},
        WireCase{"TabsFormFeedsTrailingBlanksStay", "\t10 REM \f  \r\n", "\t10 REM \f  \r\n\x1A",
                 1},
        WireCase{"EightBit", kProgram, kProgramWire, 2},
        WireCase{"EightBitHighBytesAsStored", HighBytes() + "\r\n", HighBytes() + "\r\n\x1A", 1},
        WireCase{"Utf8WithMark", kUtf8Mark + "10 PRINT \"\xC3\xA9t\xC3\xA9\"\r\n20 END\r\n",
                 kProgramWire, 2},
        WireCase{"Utf16LeWithMark", Utf16(kProgramText, false), kProgramWire, 2},
        WireCase{"Utf16BeWithMark", Utf16(kProgramText, true), kProgramWire, 2}),
    [](const testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

// The choice, not whatever else lies in the directory, names the file.
TEST_F(TransferTest, ChoiceNamesTheFileThatIsSent) {
  dir.Write("VESKAC.BAS", "C\n");
  dir.Write("VESKA.BAS", "PLAIN\n");
  EXPECT_EQ(RunExpecting(InstallerChoice::VeskaC), "");
  EXPECT_EQ(DeviceGot(4), "C\r\n\x1A");
}

// Read whole and closed again before the first byte goes out.
TEST_F(TransferTest, FileIsClosedBeforeTheFirstWrite) {
  dir.Write("VESKA.BAS", "10 A\r\n20 B\r\n");
  const std::filesystem::path file = dir.Path() / "VESKA.BAS";
  int openAtFirstWrite = -1;
  lamp.onWrite = [&](std::size_t n) {
    if (n != 1) return;
    openAtFirstWrite = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ignored;
      if (std::filesystem::read_symlink(entry.path(), ignored) == file) ++openAtFirstWrite;
    }
  };
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(openAtFirstWrite, 0);
}

// Many lines of different lengths arrive whole, in order, none lost or doubled.
TEST_F(TransferTest, LongFileArrivesInOrder) {
  std::string file, wire;
  for (int i = 0; i < 500; ++i) {
    const std::string line = std::to_string(i * 10) + " PRINT \"" + std::string(i % 70, 'x') + "\"";
    file += line + (i % 3 == 0 ? "\n" : "\r\n");
    wire += line + "\r\n";
  }
  dir.Write("VESKA.BAS", file);
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(DeviceGot(wire.size() + 1), wire + "\x1A");
  EXPECT_EQ(lamp.writes.size(), 501u);
}

// A transfer after a successful one opens the port afresh and sends the file again.
TEST_F(TransferTest, SecondTransferOpensAgain) {
  dir.Write("VESKA.BAS", "A\n");
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(DeviceGot(8),
            "A\r\n\x1A"
            "A\r\n\x1A");
  EXPECT_EQ(lamp.opens.size(), 2u);
  EXPECT_EQ(lamp.closes.size(), 2u);
  EXPECT_EQ(host.log, (std::vector<std::string>{"done", "done"}));
}

// A stop asked for while the transfer runs takes effect at the next line boundary: whole lines
// only, no 0x1A, no "Done.", the port closed.
struct StopCase {
  const char* name;
  std::size_t afterLine;  // the stop is asked for once this line has been reported
  std::string wire;
};

class StopTable : public TransferTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTable, EndsAtALineBoundaryWithoutTheEndOfFile) {
  dir.Write("VESKA.BAS", "10 A\r\n20 B\r\n30 C\r\n");
  host.stopWhen = [this] {
    return !host.progress.empty() && host.progress.back().line >= GetParam().afterLine;
  };
  EXPECT_EQ(RunExpecting(), "");
  pty.WaitForBytes(GetParam().wire.size(), std::chrono::seconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing else follows
  EXPECT_EQ(pty.Received(), GetParam().wire);
  EXPECT_TRUE(host.log.empty());
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(lamp.closes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTable,
    testing::Values(StopCase{"BeforeTheSecondLine", 1, "10 A\r\n"},
                    StopCase{"BeforeTheEndOfFileByte", 3, "10 A\r\n20 B\r\n30 C\r\n"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
