// The pause after each line, measured where the bytes arrive.
#include <string>

#include "transfer_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Arrival of the first byte of each line and of the closing 0x1A, from the device's record.
std::vector<Clock::time_point> LineArrivals(const std::vector<PtyPair::Chunk>& chunks) {
  std::vector<Clock::time_point> arrivals;
  bool atLineStart = true;
  for (const PtyPair::Chunk& chunk : chunks) {
    for (char byte : chunk.bytes) {
      if (atLineStart) arrivals.push_back(chunk.at);
      atLineStart = byte == '\n';
    }
  }
  return arrivals;
}

std::chrono::milliseconds Ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

class PacingTest : public TransferTest {
 protected:
  // Sends lines at the given rate; returns the arrival times (lines, then 0x1A).
  std::vector<Clock::time_point> TransferAt(TBaudRate rate, int lines) {
    std::string file, wire;
    for (int i = 1; i <= lines; ++i)
      file += std::to_string(i * 10) + " PRINT " + std::to_string(i) + "\n";
    dir.Write("VESKA.BAS", file);
    port.SetBaudRate(rate);
    const std::size_t before = pty.Received().size();
    EXPECT_EQ(RunExpecting(), "");
    const std::size_t expected = before + file.size() + static_cast<std::size_t>(lines) + 1;
    EXPECT_EQ(pty.WaitForBytes(expected, 5s).size(), expected);
    std::vector<Clock::time_point> all = LineArrivals(pty.Chunks());
    return std::vector<Clock::time_point>(all.end() - (lines + 1), all.end());
  }
  // The recorder may note an arrival a little late, which only shortens the gap after it.
  static constexpr auto kSlack = 30ms;
};

TEST_F(PacingTest, EveryLineIsFollowedByTheDelayAt9600) {
  const auto arrivals = TransferAt(br9600, 4);
  ASSERT_EQ(arrivals.size(), 5u);
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    EXPECT_GE(Ms(arrivals[i] - arrivals[i - 1]), 96ms - kSlack) << "after line " << i;
  EXPECT_GE(Ms(arrivals.back() - arrivals.front()), 4 * 96ms - kSlack);
}

// The pause of the last line comes before 0x1A; after 0x1A nothing but the close.
TEST_F(PacingTest, LastLinePausesButCtrlZDoesNot) {
  const auto arrivals = TransferAt(br115200, 1);
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_GE(Ms(arrivals[1] - arrivals[0]), 1152ms - kSlack);
  ASSERT_EQ(lamp.closes.size(), 1u);
  // A pause after 0x1A would put 1152 ms before the close.
  EXPECT_LT(Ms(lamp.closes[0] - arrivals[1]), 600ms);
}

// Custom means no pause whatever the custom rate: 20 lines go out far faster than 20 x 96 ms.
TEST_F(PacingTest, CustomHasNoPause) {
  port.SetCustomBaudRate(9600);
  const auto start = Clock::now();
  const auto arrivals = TransferAt(brCustom, 20);
  ASSERT_EQ(arrivals.size(), 21u);
  EXPECT_LT(Ms(Clock::now() - start), 1000ms);
}

// The delay is taken from the rate at each transfer, not once for good.
TEST_F(PacingTest, RateChangedBetweenTransfersChangesTheDelay) {
  const auto first = TransferAt(br9600, 2);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_GE(Ms(first[2] - first[0]), 2 * 96ms - kSlack);
  const auto second = TransferAt(br19200, 2);
  ASSERT_EQ(second.size(), 3u);
  for (std::size_t i = 1; i < second.size(); ++i)
    EXPECT_GE(Ms(second[i] - second[i - 1]), 192ms - kSlack) << "after line " << i;
  EXPECT_EQ(DeviceGot(0).size(), 2 * (12 + 12 + 1u));  // nothing beyond the two transfers
}

}  // namespace

namespace {

// A stop asked during a pause ends the pause at once: at 256000 (2.56 s a line) the transfer
// returns Stopped well before the pause would have ended, with the port closed and no 0x1A.
TEST_F(PacingTest, StopEndsThePauseAtOnce) {
  dir.Write("VESKA.BAS", "10 A\n20 B\n");
  port.SetBaudRate(br256000);
  Clock::time_point stopAt = Clock::time_point::max();
  host.stopWhen = [&] {
    if (stopAt == Clock::time_point::max() && !host.progress.empty()) stopAt = Clock::now() + 300ms;
    return Clock::now() >= stopAt;
  };
  const TransferOutcome outcome = transfer.Run(InstallerChoice::Veska);
  const auto returned = Clock::now();
  EXPECT_EQ(outcome, TransferOutcome::Stopped);
  EXPECT_LT(Ms(returned - stopAt), 500ms) << "the pause ran on after the stop (2.56 s)";
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(DeviceGot(6), "10 A\r\n");
}

// A program read before the port opened can be sent again and to another port: the wire is
// not used up, and CR LF goes first when asked for.
TEST_F(PacingTest, ASharedWireSendsTheSameBytesEachTime) {
  const InstallerWire wire = BuildInstallerWire("10 A\n20 B", "VESKA.BAS");
  port.SetBaudRate(brCustom);
  EXPECT_EQ(transfer.Run(wire), TransferOutcome::Sent);
  transfer.SetLineEndFirst(true);
  EXPECT_EQ(transfer.Run(wire), TransferOutcome::Sent);
  EXPECT_EQ(DeviceGot(13 + 15),
            "10 A\r\n20 B\r\n\x1A"
            "\r\n10 A\r\n20 B\r\n\x1A");
}

}  // namespace
