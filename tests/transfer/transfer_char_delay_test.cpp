// The pacing a caller may set beyond the window's: a line delay of its own, and a char delay
// that makes each byte of a line a write of its own.
#include <string>

#include "transfer/errors/transfer_errors.h"
#include "transfer_fixture.h"

namespace {

using namespace std::chrono_literals;

class CharDelayTest : public TransferTest {
 protected:
  CharDelayTest() { transfer.SetPacing({std::nullopt, 1ms}); }
};

// Same bytes as one write per line, but one write per byte (the 0x1A one more).
TEST_F(CharDelayTest, EachByteIsAWriteOfItsOwn) {
  dir.Write("VESKA.BAS", "AB\nC\n");
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(DeviceGot(8), "AB\r\nC\r\n\x1A");
  EXPECT_EQ(lamp.writes.size(), 8u);
  EXPECT_EQ(host.log, kSucceeded);
}

// A stop between two bytes: the line is ended with what is left of its CR LF (or CR LF when
// its text was cut), nothing follows, no "Done.", the port closed.
TEST_F(CharDelayTest, StopPartWayEndsTheLine) {
  struct Case {
    std::size_t bytesBeforeStop;
    std::string arrived;
  };
  const Case cases[] = {
      {1, "A\r\n"},   // text cut: CR LF
      {2, "AB\r\n"},  // text whole, CR LF to go: the line's own CR LF
      {3, "AB\r\n"},  // only LF to go: LF
      {4, "AB\r\n"},  // the line is whole: a stop at the line boundary, nothing more
  };
  dir.Write("VESKA.BAS", "AB\nCD\n");
  std::size_t seen = 0;
  for (const Case& c : cases) {
    lamp.writes.clear();
    host.log.clear();
    host.stopWhen = [&] { return lamp.writes.size() >= c.bytesBeforeStop; };
    EXPECT_EQ(RunExpecting(), "") << c.bytesBeforeStop;
    const std::string got = DeviceGot(seen + c.arrived.size()).substr(seen);
    EXPECT_EQ(got, c.arrived) << c.bytesBeforeStop;
    seen += got.size();
    EXPECT_EQ(host.log, kFailed) << "no Done. after " << c.bytesBeforeStop;
    EXPECT_FALSE(port.Connected());
  }
}

// A held byte times out alone: the error counts the bytes of the line that went out.
TEST_F(CharDelayTest, HeldByteCountsWhatWentOut) {
  dir.Write("VESKA.BAS", "ABCD\n");
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  lamp.onWrite = [&](std::size_t n) {
    if (n != 2) return;
    pty.SendFromDevice("\x13");
    std::this_thread::sleep_for(100ms);  // the tty takes the XOFF before the third byte
  };
  const std::string message = RunExpecting<EShortWrite>();
  EXPECT_EQ(
      message,
      "The write of line 1 of 1 timed out: only 2 of its 6 bytes went out, so the device holds an "
      "incomplete program");
  pty.SendFromDevice("\x11");
  EXPECT_EQ(DeviceGot(2), "AB");
}

// The line delay given replaces baud rate / 100, 0 included.
TEST_F(TransferTest, LineDelayOverridesTheRatesPause) {
  dir.Write("VESKA.BAS", "1\n2\n3\n");
  port.SetBaudRate(br256000);  // 2.56 s a line of its own
  transfer.SetPacing({0ms, 0ms});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(DeviceGot(10), "1\r\n2\r\n3\r\n\x1A");

  transfer.SetPacing({150ms, 0ms});
  EXPECT_EQ(RunExpecting(), "");
  ASSERT_EQ(lamp.writes.size(), 8u);
  for (std::size_t i = 5; i < 8; ++i)
    EXPECT_GE(lamp.writes[i] - lamp.writes[i - 1], 150ms - 5ms) << i;
}

}  // namespace
