// WriteStr against a pseudo-terminal: the bytes on the wire, the write time-out under XOFF,
// a write cut short, a device hanging up mid-write.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "port_test_support.h"
#include "pty_pair.h"
#include "serial/com_port.h"

using namespace std::chrono_literals;

namespace {

class WriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.StartRecording();
    port.SetPort(pty.SlavePath());
  }
  PtyPair pty;
  TComPort port;
  UiLoop ui{port};
};

struct WireCase {
  const char* name;
  std::u16string text;
  std::string bytes;
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class WireBytesTest : public WriteTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireBytesTest, SendsLowByteOfEachCodeUnit) {
  port.Open();
  const WireCase& c = GetParam();
  EXPECT_EQ(port.WriteStr(c.text), static_cast<int>(c.bytes.size()));
  EXPECT_EQ(pty.WaitForBytes(c.bytes.size(), 2s), c.bytes);
  // Nothing more trails behind.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pty.Received(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WireBytesTest,
    ::testing::Values(WireCase{"AB_CRLF", u"AB\r\n", "AB\r\n"},
                      WireCase{"CtrlZ", std::u16string(1, u'\x1A'), "\x1A"},
                      WireCase{"LatinSmallEAcute", u"\u00E9", "\xE9"},
                      WireCase{"Hiragana", u"\u3042", "\x42"},
                      WireCase{"SurrogatePair", u"\U0001F600", std::string("\x3D\x00", 2)},
                      WireCase{"NulAndXoffBytes", std::u16string(u"\0\x13\x11", 3),
                               std::string("\0\x13\x11", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteTest, EmptyTextReturnsZeroOpenOrClosed) {
  std::vector<std::string> log;
  LoggedLamps lamp("lamp", log);
  lamp.Bind(&port);
  EXPECT_EQ(port.WriteStr(u""), 0);
  port.Open();
  log.clear();
  EXPECT_EQ(port.WriteStr(u""), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pty.Received(), "");
  EXPECT_TRUE(log.empty());
}

TEST_F(WriteTest, ClosedPortRaisesPortNotOpen) {
  std::vector<std::string> log;
  LoggedLamps lamp("lamp", log);
  lamp.Bind(&port);
  try {
    port.WriteStr(u"A");
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 24);
    EXPECT_EQ(e.WinCode(), -1);
    EXPECT_STREQ(e.what(), "Port Not Open");
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(WriteTest, LongWriteArrivesWholeAndInOrder) {
  port.Open();
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>('0' + i % 64);
  std::u16string text(bytes.begin(), bytes.end());
  EXPECT_EQ(port.WriteStr(text), static_cast<int>(bytes.size()));
  EXPECT_EQ(pty.WaitForBytes(bytes.size(), 5s), bytes);
}

// The device holds XOFF the whole time: the write is given up after 100 ms x 30 + 1000 ms,
// returns 0 without an error, and its bytes never go out, not even after a later XON.
TEST_F(WriteTest, HeldXoffTimesOutAndDropsTheBytes) {
  port.Open();
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);  // let the tty see the XOFF before we write
  const std::u16string text(30, u'x');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WriteStr(text), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 3900ms);
  EXPECT_LE(took, 6000ms);
  pty.SendFromDevice("\x11");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pty.Received(), "");
  // The line works again after the XON.
  EXPECT_EQ(port.WriteStr(u"ok"), 2);
  EXPECT_EQ(pty.WaitForBytes(2, 2s), "ok");
}

// Only XON restarts held output: any other byte from the device (an echo, say) does not.
TEST_F(WriteTest, OtherBytesDoNotRestartHeldOutput) {
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(600);
  port.Open();
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);
  std::thread device([this] {
    std::this_thread::sleep_for(200ms);
    pty.SendFromDevice("a\r\n");
  });
  EXPECT_EQ(port.WriteStr(u"held"), 0);
  device.join();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pty.Received(), "");
}

// XON arriving within the time-out lets the held bytes go out in full.
TEST_F(WriteTest, XonBeforeTheDeadlineSendsEverything) {
  port.Timeouts().SetWriteTotalConstant(5000);
  port.Open();
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);
  std::thread device([this] {
    std::this_thread::sleep_for(300ms);
    pty.SendFromDevice("\x11");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WriteStr(u"held line\r\n"), 11);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  device.join();
  EXPECT_EQ(pty.WaitForBytes(11, 2s), "held line\r\n");
}

TEST_F(WriteTest, NoTimeoutsMeansNoLimit) {
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(0);
  port.Open();
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);
  std::thread device([this] {
    std::this_thread::sleep_for(1500ms);
    pty.SendFromDevice("\x11");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WriteStr(u"late"), 4);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms);
  device.join();
  EXPECT_EQ(pty.WaitForBytes(4, 2s), "late");
}

TEST_F(WriteTest, DeviceHangingUpMidWriteRaisesError2) {
  port.Open();
  std::vector<std::string> log;
  LoggedLamps lamp("lamp", log);
  lamp.Bind(&port);
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);
  std::thread device([this] {
    std::this_thread::sleep_for(300ms);
    pty.HangUp();
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    port.WriteStr(std::u16string(30, u'x'));
    ADD_FAILURE() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 2);
    EXPECT_EQ(e.WinCode(), EIO);
    EXPECT_EQ(std::string(e.what()),
              "WriteFile function failed (Error: " + std::to_string(EIO) + ")");
  }
  // Reported at the hang-up, not at the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
  device.join();
  // The on notification came before the wait; no off follows a failed write. The device is
  // gone, so the port closed itself, telling the lamp.
  EXPECT_EQ(log, (std::vector<std::string>{"lamp tx on", "lamp conn off"}));
  EXPECT_FALSE(port.Connected());
  port.Close();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(WriteTest, WriteOnHungUpDeviceFailsToStart) {
  port.Open();
  std::vector<std::string> log;
  LoggedLamps lamp("lamp", log);
  lamp.Bind(&port);
  pty.HangUp();
  try {
    port.WriteStr(u"A");
    ADD_FAILURE() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 2);
    EXPECT_EQ(e.WinCode(), EIO);
  }
  // Not started: no transmission notification; the port closed itself on the dead device.
  EXPECT_EQ(log, (std::vector<std::string>{"lamp conn off"}));
  EXPECT_FALSE(port.Connected());
}

// Whether the far end holds the start of a write without its end: set by a write that sent only
// part of its bytes, kept through a write that sent nothing and through Close and Open, cleared
// by a whole write.
TEST(MayHoldCutLine, FollowsTheLastWriteThatSentAnythingOnThisOpening) {
  PtyPair pty;  // not recording: the far end takes what fits in its buffer and then nothing
  TComPort port;
  port.SetPort(pty.SlavePath());
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  port.Open();
  EXPECT_FALSE(port.MayHoldCutLine());
  const std::u16string big(1 << 20, u'c');
  const int sent = port.WriteStr(big);
  ASSERT_GT(sent, 0);
  ASSERT_LT(sent, static_cast<int>(big.size()));
  EXPECT_TRUE(port.MayHoldCutLine());
  // The far end's buffer is still full: this write sends nothing, and the cut-off start stays
  // what the far end holds last.
  EXPECT_EQ(port.WriteStr(u"\r\n"), 0);
  EXPECT_TRUE(port.MayHoldCutLine());
  // Once the far end reads, a whole write ends the cut-off one.
  pty.StartRecording();
  EXPECT_EQ(port.WriteStr(u"\r\n"), 2);
  EXPECT_FALSE(port.MayHoldCutLine());
  EXPECT_EQ(pty.WaitForBytes(static_cast<std::size_t>(sent) + 2, 5s).size(),
            static_cast<std::size_t>(sent) + 2);

  pty.StopRecording();
  ASSERT_LT(port.WriteStr(big), static_cast<int>(big.size()));
  ASSERT_TRUE(port.MayHoldCutLine());
  // Closing does not end the line the device holds: the flag stays with the port's name, and
  // another name has its own.
  port.Close();
  EXPECT_TRUE(port.MayHoldCutLine());
  port.SetPort("/nonexistent/veska-other-port");
  EXPECT_FALSE(port.MayHoldCutLine());
  port.SetPort(pty.SlavePath());
  port.Open();
  EXPECT_TRUE(port.MayHoldCutLine());
  port.Close();
}

}  // namespace
