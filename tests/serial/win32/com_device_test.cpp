// The Win32 device layer against a real line: a pseudo-terminal on the Linux side of Wine,
// mapped to a COM port of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "far_end.h"
#include "wine_gaps.h"
#include "serial/com_device.h"
#include "serial/com_settings.h"
#include "serial/line_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

class Win32DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
    far_ = std::make_unique<FarEnd>();
    far_->OpenLine();
    device_ = OpenConfigured();
    ASSERT_NE(device_, nullptr);
  }

  // Opened and configured as the port object does at Open, with the start settings.
  std::unique_ptr<ComDevice> OpenConfigured() {
    int code = -1;
    std::unique_ptr<ComDevice> device = PlatformDeviceLayer().Open(FarEnd::PortName(), code);
    EXPECT_NE(device, nullptr) << "system code " << code;
    if (!device) return nullptr;
    const ComSettings settings;
    EXPECT_TRUE(device->SetQueueSizes(1024, 1024));
    EXPECT_TRUE(device->SetLineState(BuildLineState(settings)));
    EXPECT_TRUE(device->SetTimeouts(BuildCommTimeouts(settings.timeouts)));
    return device;
  }

  DeviceStatus Write(const std::string& bytes, std::size_t& written) {
    DeviceStatus started =
        device_->StartWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!started) return started;
    return device_->FinishWrite(written);
  }

  std::unique_ptr<FarEnd> far_;
  std::unique_ptr<ComDevice> device_;
};

TEST_F(Win32DeviceTest, WritesReachTheFarEndUnchanged) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  // Line ends and Ctrl-Z pass as they are: the line does no output processing of its own.
  const std::string writes[] = {"AB\r\n", std::string("\x1A", 1), "\n\r\n", everyByte};
  std::string expected;
  for (const std::string& bytes : writes) {
    std::size_t written = 0;
    ASSERT_TRUE(Write(bytes, written));
    EXPECT_EQ(written, bytes.size());
    expected += bytes;
  }
  EXPECT_EQ(far_->WaitForBytes(expected.size(), milliseconds(5000)), expected);
}

TEST_F(Win32DeviceTest, WriteHeldOffByXoffEndsAtItsTimeOutAsAShortCount) {
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  // 30 bytes with the start time-outs: 100 ms a byte plus 1000 ms.
  const std::string line(30, 'x');
  const auto start = Clock::now();
  std::size_t sent = 99;
  const DeviceStatus status = Write(line, sent);
  const long long elapsed = MsSince(start);
  EXPECT_TRUE(status) << "system code " << status.systemCode;
  EXPECT_LT(sent, line.size());
  EXPECT_GE(elapsed, 3500);
  EXPECT_LT(elapsed, 20000);

  // The dropped bytes are never sent later: once the device lets the port go on, only what is
  // written after that arrives.
  far_->Send("\x11");
  std::this_thread::sleep_for(milliseconds(200));
  std::size_t written = 0;
  ASSERT_TRUE(Write("Z", written));
  EXPECT_EQ(written, 1u);
  const std::string expected = line.substr(0, sent) + "Z";
  EXPECT_EQ(far_->WaitForBytes(line.size() + 1, milliseconds(1500)), expected);
}

// The device holds one write: its own copy of the bytes, so the caller's buffer may change once
// it has started, and no second write while it is under way (the port object starts none).
TEST_F(Win32DeviceTest, AWriteUnderWayKeepsItsOwnCopyAndRefusesASecondOne) {
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  std::string outer = "outer line\r\n";
  const std::string inner = "inner\r\n";
  ASSERT_TRUE(
      device_->StartWrite(reinterpret_cast<const std::uint8_t*>(outer.data()), outer.size()));
  const DeviceStatus second =
      device_->StartWrite(reinterpret_cast<const std::uint8_t*>(inner.data()), inner.size());
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.systemCode, ERROR_BUSY);
  outer.assign(outer.size(), '#');
  far_->Send("\x11");
  std::size_t outerWritten = 0;
  EXPECT_TRUE(device_->FinishWrite(outerWritten));
  EXPECT_EQ(outerWritten, 12u);
  EXPECT_EQ(far_->WaitForBytes(19, milliseconds(1500)), "outer line\r\n");
}

TEST_F(Win32DeviceTest, PurgeAbortsAPendingWrite) {
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  const std::string line(30, 'y');
  ASSERT_TRUE(device_->StartWrite(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  const auto start = Clock::now();
  ASSERT_TRUE(device_->Purge());
  std::size_t written = 99;
  const DeviceStatus finished = device_->FinishWrite(written);
  // Well before the write's own time-out of 4000 ms, and as a failure: the write was aborted.
  EXPECT_LT(MsSince(start), 2500);
  EXPECT_FALSE(finished);
  EXPECT_EQ(finished.systemCode, AbortedOperationCode());
  far_->Send("\x11");
  EXPECT_EQ(far_->WaitForBytes(1, milliseconds(800)), "");
}

TEST_F(Win32DeviceTest, ClosingWithAPendingWriteAbortsItAndFreesThePort) {
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  const std::string line(30, 'w');
  ASSERT_TRUE(device_->StartWrite(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  const auto start = Clock::now();
  // As the port object closes from inside a write's notification: purge, then destroy.
  ASSERT_TRUE(device_->Purge());
  device_.reset();
  EXPECT_LT(MsSince(start), 2500);
  // The handle is really closed: the port opens again at once (it allows no sharing).
  device_ = OpenConfigured();
  ASSERT_NE(device_, nullptr);
  far_->Send("\x11");
  EXPECT_EQ(far_->WaitForBytes(1, milliseconds(800)), "");
}

TEST_F(Win32DeviceTest, DestroyingWithAPendingWriteReturnsWithoutPurge) {
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  const std::string line(30, 'v');
  ASSERT_TRUE(device_->StartWrite(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  const auto start = Clock::now();
  device_.reset();
  EXPECT_LT(MsSince(start), 2500);
}

struct LineCase {
  const char* name;
  void (*change)(ComSettings&);
  const char* onTheTty;
};

// What a pseudo-terminal keeps of the line state: speed, stop bits, the kind of parity, and the
// flow control with its characters (it forces 8 data bits and no parity bit).
TEST_F(Win32DeviceTest, TheLineStateReachesTheLine) {
  const LineCase cases[] = {
      {"start settings", [](ComSettings&) {},
       "speed=9600 stop=1 parodd=0 cmspar=0 ixon=1 ixoff=1 crtscts=0 vstart=17 vstop=19"},
      {"odd parity, two stop bits at 19200, no flow control",
       [](ComSettings& s) {
         s.baudRate = br19200;
         s.dataBits = dbSeven;
         s.parity.bits = prOdd;
         s.stopBits = sbTwoStopBits;
         WriteFlowControlPreset(s.flowControl, fcNone);
       },
       "speed=19200 stop=2 parodd=1 cmspar=0 ixon=0 ixoff=0 crtscts=0 vstart=17 vstop=19"},
      {"hardware flow control at 1200",
       [](ComSettings& s) {
         s.baudRate = br1200;
         WriteFlowControlPreset(s.flowControl, fcHardware);
       },
       "speed=1200 stop=1 parodd=0 cmspar=0 ixon=0 ixoff=0 crtscts=1 vstart=17 vstop=19"},
      {"mark parity, XON/XOFF out only, own characters, 115200",
       [](ComSettings& s) {
         s.baudRate = br115200;
         s.parity.bits = prMark;
         s.flowControl.xonXoffIn = false;
         s.flowControl.xonChar = 0x01;
         s.flowControl.xoffChar = 0x02;
       },
       "speed=115200 stop=1 parodd=1 cmspar=1 ixon=1 ixoff=0 crtscts=0 vstart=1 vstop=2"},
      {"space parity, XON/XOFF in only",
       [](ComSettings& s) {
         s.parity.bits = prSpace;
         s.flowControl.xonXoffOut = false;
       },
       "speed=9600 stop=1 parodd=0 cmspar=1 ixon=0 ixoff=1 crtscts=0 vstart=17 vstop=19"},
  };
  for (const LineCase& c : cases) {
    ComSettings settings;
    c.change(settings);
    const DeviceStatus status = device_->SetLineState(BuildLineState(settings));
    EXPECT_TRUE(status) << c.name << ": system code " << status.systemCode;
    EXPECT_EQ(far_->LineSettings(), c.onTheTty) << c.name;
  }
}

TEST_F(Win32DeviceTest, ThePortAllowsNoSecondOpening) {
  SKIP_UNDER_WINE("Wine does not enforce exclusive opening of a COM port");
  int code = 0;
  EXPECT_EQ(PlatformDeviceLayer().Open(FarEnd::PortName(), code), nullptr);
  EXPECT_EQ(code, ERROR_ACCESS_DENIED);
}

TEST_F(Win32DeviceTest, RejectsALineStateTheSystemCannotUse) {
  const auto withState = [](void (*change)(LineState&)) {
    LineState state = BuildLineState(ComSettings{});
    change(state);
    return state;
  };
  const LineState rejected[] = {
      withState([](LineState& s) { s.ByteSize = 9; }),
      withState([](LineState& s) { s.ByteSize = 4; }),
      withState([](LineState& s) { s.Parity = 5; }),
      withState([](LineState& s) { s.StopBits = 3; }),
  };
  for (const LineState& state : rejected) {
    const DeviceStatus status = device_->SetLineState(state);
    EXPECT_FALSE(status);
    EXPECT_NE(status.systemCode, 0);
  }
  // The line still takes a sound state afterwards.
  EXPECT_TRUE(device_->SetLineState(BuildLineState(ComSettings{})));
}

TEST_F(Win32DeviceTest, ReportsReceivedBytesAsALineEvent) {
  ASSERT_TRUE(device_->SetEventMask(TComEvents{evRxChar}));
  std::thread sender([this] {
    std::this_thread::sleep_for(milliseconds(300));
    far_->Send("k");
  });
  TComEvents reported;
  const WaitOutcome outcome = device_->WaitEvents(reported);
  sender.join();
  EXPECT_EQ(outcome, WaitOutcome::Events);
  EXPECT_TRUE(reported.Contains(evRxChar));
}

TEST_F(Win32DeviceTest, CancelEndsAPendingWait) {
  ASSERT_TRUE(device_->SetEventMask(TComEvents{evRxChar}));
  WaitOutcome outcome = WaitOutcome::Events;
  Clock::time_point ended;
  std::thread watcher([&] {
    TComEvents reported;
    outcome = device_->WaitEvents(reported);
    ended = Clock::now();
  });
  std::this_thread::sleep_for(milliseconds(300));
  const auto cancelled = Clock::now();
  device_->CancelWait();
  watcher.join();
  EXPECT_EQ(outcome, WaitOutcome::Stopped);
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(ended - cancelled).count(), 2000);
}

TEST_F(Win32DeviceTest, ACancelStaysInForce) {
  ASSERT_TRUE(device_->SetEventMask(TComEvents{evRxChar}));
  device_->CancelWait();
  for (int i = 0; i < 2; ++i) {
    TComEvents reported{evRing};
    far_->Send("k");
    EXPECT_EQ(device_->WaitEvents(reported), WaitOutcome::Stopped);
    // Only what the system registered, within the mask, comes with the stop.
    EXPECT_TRUE(reported.Empty() || reported == TComEvents{evRxChar}) << i;
  }
}

// The stop comes right after a write has left, before the watcher has looked: the empty output
// queue the system reported comes with the stop (the watcher hands it over, once).
TEST_F(Win32DeviceTest, TheStopReturnsTheEmptyOutputQueueReportedBeforeIt) {
  SKIP_UNDER_WINE(
      "Wine forgets line events that came while no wait was pending; Windows keeps them");
  ASSERT_TRUE(device_->SetEventMask(TComEvents{evTxEmpty, evRxChar}));
  std::size_t written = 0;
  ASSERT_TRUE(Write("last", written));
  far_->Send("k");  // registered too: which of it counts is the watcher's decision
  std::this_thread::sleep_for(milliseconds(200));
  device_->CancelWait();
  TComEvents reported;
  EXPECT_EQ(device_->WaitEvents(reported), WaitOutcome::Stopped);
  EXPECT_TRUE(reported.Contains(evTxEmpty));
  EXPECT_EQ(device_->WaitEvents(reported), WaitOutcome::Stopped);
}

// Once the device has hung up (Wine turns the tty's EIO into ERROR_NOT_READY), writes and status
// queries say that it is gone, and the purge of closing has nothing left to refuse.
TEST_F(Win32DeviceTest, CallsOnAHungUpDeviceReportItGone) {
  far_->HangUp();
  std::this_thread::sleep_for(milliseconds(300));
  std::size_t written = 0;
  const DeviceStatus write = Write("x", written);
  EXPECT_FALSE(write);
  EXPECT_TRUE(write.gone) << write.systemCode;
  ModemLines lines;
  const DeviceStatus status = device_->GetModemStatus(lines);
  EXPECT_FALSE(status);
  EXPECT_TRUE(status.gone) << status.systemCode;
  EXPECT_TRUE(device_->Purge());
}

TEST_F(Win32DeviceTest, ClearsLineErrors) { EXPECT_TRUE(device_->ClearErrors()); }

TEST_F(Win32DeviceTest, ReadsTheModemLines) {
  ModemLines lines;
  EXPECT_TRUE(device_->GetModemStatus(lines));
}

TEST(Win32DeviceLayer, AMissingPortFailsWithTheSystemsCode) {
  int code = 0;
  EXPECT_EQ(PlatformDeviceLayer().Open("COM199", code), nullptr);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(AbortedOperationCode(), ERROR_OPERATION_ABORTED);
}

}  // namespace
