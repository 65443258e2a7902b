// What may happen inside a write's transmission notification, where a lamp processes pending
// events, and what a reader thread beside the writing one sees: the same cases on every
// platform's real device (a pseudo-terminal on POSIX, the Wine COM port under Windows). No other
// write may start there; a Close may, and aborts the write; a settings change may, and the write
// still counts what it sent. A read takes what the device sent, waits its time when nothing
// comes, and a Close or CancelRead ends it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "contract_line.h"
#include "serial/com_error.h"
#include "serial/com_port.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Logs the notifications; the first "transmission on" runs the case's reaction, as a command
// taken in the lamp's nested event processing would.
class ReactingIndicator : public ComIndicator {
 public:
  std::function<void()> onFirstTransmission;
  std::string log;
  void ConnectionChanged(bool on) override { log += on ? "C+" : "C-"; }
  void TransmissionChanged(bool on) override {
    log += on ? "T+" : "T-";
    if (on && onFirstTransmission) std::exchange(onFirstTransmission, nullptr)();
  }
};

class DeviceContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ContractLine::Available())
      GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
    line_ = std::make_unique<ContractLine>();
    port_.SetPort(line_->PortName());
    port_.BindIndicator(lamp_);
    port_.Open();
    ASSERT_TRUE(port_.Connected());
  }

  std::unique_ptr<ContractLine> line_;
  ReactingIndicator lamp_;
  TComPort port_;
};

const std::string kOuter = "PRINT \"OUTER LINE 12\"\r\n";  // 23 bytes

TEST_F(DeviceContract,
       AWriteStartedInsideAnotherWritesNotificationIsRefusedAndTheOuterCountIsTrue) {
  ASSERT_EQ(kOuter.size(), 23u);
  std::optional<EComPort> refusal;
  int innerCount = -1;
  lamp_.onFirstTransmission = [&] {
    try {
      innerCount = port_.WriteStr(u"inner\r\n");
    } catch (const EComPort& e) {
      refusal = e;
    }
  };
  EXPECT_EQ(port_.WriteBytes(kOuter), 23);
  ASSERT_TRUE(refusal.has_value())
      << "the nested write was let through and returned " << innerCount;
  EXPECT_EQ(refusal->Code(), ceWrite);
  EXPECT_EQ(refusal->WinCode(), BusyOperationCode());
  // The outer line whole, nothing of the refused one.
  EXPECT_EQ(line_->WaitForBytes(kOuter.size() + 7, 1000ms), kOuter);
  EXPECT_TRUE(port_.Connected());
  EXPECT_FALSE(port_.MayHoldCutLine());
  EXPECT_EQ(lamp_.log, "C+T+");
  // The refusal leaves nothing behind: the next write goes out as usual.
  EXPECT_EQ(port_.WriteStr(u"next"), 4);
  EXPECT_EQ(line_->WaitForBytes(kOuter.size() + 4, 3000ms), kOuter + "next");
}

// The far end holds XOFF, so the write is still pending when the Close comes.
TEST_F(DeviceContract, ACloseInsideTheNotificationAbortsTheWriteAtOnce) {
  line_->Send("\x13");
  std::this_thread::sleep_for(200ms);
  lamp_.onFirstTransmission = [this] { port_.Close(); };
  const auto start = Clock::now();
  std::optional<EComPort> error;
  try {
    port_.WriteStr(std::u16string(30, u'q'));
  } catch (const EComPort& e) {
    error = e;
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  ASSERT_TRUE(error.has_value()) << "the aborted write returned normally";
  EXPECT_EQ(error->Code(), ceWrite);
  EXPECT_EQ(error->WinCode(), AbortedOperationCode());
  EXPECT_LT(elapsed, 2500);  // the write's own time-out would be 4000 ms
  EXPECT_FALSE(port_.Connected());
  // The purge empties the output queue; a device that registers that as an empty queue before the
  // watcher stops (Wine's comm layer does, at times) hands it over once, so the lamp may go out
  // first.
  EXPECT_TRUE(lamp_.log == "C+T+C-" || lamp_.log == "C+T+T-C-") << lamp_.log;
  // The aborted bytes are dropped, not sent at the next XON.
  line_->Send("\x11");
  EXPECT_EQ(line_->WaitForBytes(1, 800ms), "");
}

TEST_F(DeviceContract, ASettingsChangeInsideTheNotificationTakesEffectAndTheWriteCountsWhatItSent) {
  ASSERT_EQ(line_->Speed(), 9600u);
  lamp_.onFirstTransmission = [this] { port_.SetBaudRate(br19200); };
  EXPECT_EQ(port_.WriteBytes(kOuter), 23);
  EXPECT_EQ(line_->WaitForBytes(kOuter.size(), 3000ms), kOuter);
  EXPECT_EQ(line_->Speed(), 19200u);
  EXPECT_TRUE(port_.Connected());
  EXPECT_FALSE(port_.MayHoldCutLine());
}

// ---- reading: one reader thread beside the writing one ----

// Reads on a thread of its own until it has `want` bytes or the time is up, as a reply reader does.
std::string ReadUntil(TComPort& port, std::size_t want, std::chrono::milliseconds limit) {
  std::string got;
  const auto end = Clock::now() + limit;
  std::uint8_t buffer[256];
  while (got.size() < want && Clock::now() < end) {
    const std::size_t n = port.ReadBytes(buffer, sizeof buffer, 100ms);
    got.append(reinterpret_cast<const char*>(buffer), n);
  }
  return got;
}

TEST_F(DeviceContract, WhatTheDeviceSendsWhileALineIsWrittenIsReadAndTheWriteIsWhole) {
  const std::string reply = "10 PRINT\r\nOk\r\n>";
  std::string read;
  std::thread reader([&] { read = ReadUntil(port_, reply.size(), 5000ms); });
  // The device answers while the line is still being written.
  lamp_.onFirstTransmission = [&] { line_->Send(reply); };
  const std::string longLine(600, 'x');
  EXPECT_EQ(port_.WriteBytes(longLine), 600);
  reader.join();
  EXPECT_EQ(read, reply);
  EXPECT_EQ(line_->WaitForBytes(600, 3000ms), longLine);
}

TEST_F(DeviceContract, AReadWaitsItsTimeForInputAndTakesWhatCameBeforeItAtOnce) {
  std::uint8_t buffer[64];
  auto start = Clock::now();
  EXPECT_EQ(port_.ReadBytes(buffer, sizeof buffer, 300ms), 0u);
  auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 250ms);
  EXPECT_LT(elapsed, 3000ms);

  line_->Send("READY");
  std::this_thread::sleep_for(300ms);
  start = Clock::now();
  const std::size_t n = port_.ReadBytes(buffer, 3, 5000ms);  // less room than there is input
  EXPECT_LT(Clock::now() - start, 2000ms);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), n), "REA");
  EXPECT_EQ(ReadUntil(port_, 2, 3000ms), "DY");
}

TEST_F(DeviceContract, ACloseEndsAPendingReadAtOnceAndAClosedPortRefusesToRead) {
  std::size_t got = 99;
  Clock::duration readTook{};
  std::thread reader([&] {
    std::uint8_t buffer[16];
    const auto start = Clock::now();
    got = port_.ReadBytes(buffer, sizeof buffer, 20000ms);
    readTook = Clock::now() - start;
  });
  std::this_thread::sleep_for(300ms);
  port_.Close();  // returns only once the read has left the device
  reader.join();
  EXPECT_EQ(got, 0u);
  EXPECT_LT(readTook, 5000ms);
  std::uint8_t buffer[16];
  try {
    port_.ReadBytes(buffer, sizeof buffer, 100ms);
    ADD_FAILURE() << "a closed port read without an error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), cePortNotOpen);
  }
}

TEST_F(DeviceContract, CancelReadEndsEveryReadOfThisOpeningAndTheNextOpeningReadsAgain) {
  std::size_t got = 99;
  std::thread reader([&] {
    std::uint8_t buffer[16];
    got = port_.ReadBytes(buffer, sizeof buffer, 20000ms);
  });
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  port_.CancelRead();
  reader.join();
  EXPECT_LT(Clock::now() - start, 3000ms);
  EXPECT_EQ(got, 0u);
  // Input that is there does not undo the cancel.
  line_->Send("late");
  std::this_thread::sleep_for(200ms);
  std::uint8_t buffer[16];
  EXPECT_EQ(port_.ReadBytes(buffer, sizeof buffer, 1000ms), 0u);
  port_.Close();
  port_.Open();
  line_->Send("again");
  EXPECT_EQ(ReadUntil(port_, 5, 3000ms), "again");
}

}  // namespace
