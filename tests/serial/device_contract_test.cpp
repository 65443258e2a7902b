// What may happen inside a write's transmission notification, where a lamp processes pending
// events: the same cases on every platform's real device (a pseudo-terminal on POSIX, the Wine
// COM port under Windows). No other write may start there; a Close may, and aborts the write; a
// settings change may, and the write still counts what it sent.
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
    if (!ContractLine::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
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

TEST_F(DeviceContract, AWriteStartedInsideAnotherWritesNotificationIsRefusedAndTheOuterCountIsTrue) {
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
  ASSERT_TRUE(refusal.has_value()) << "the nested write was let through and returned " << innerCount;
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
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  ASSERT_TRUE(error.has_value()) << "the aborted write returned normally";
  EXPECT_EQ(error->Code(), ceWrite);
  EXPECT_EQ(error->WinCode(), AbortedOperationCode());
  EXPECT_LT(elapsed, 2500);  // the write's own time-out would be 4000 ms
  EXPECT_FALSE(port_.Connected());
  EXPECT_EQ(lamp_.log, "C+T+C-");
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

}  // namespace
