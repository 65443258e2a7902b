// The port object on the Win32 layer: its errors carry the system's codes, a close from inside a
// write's notification aborts that write, and a device that hangs up closes the port.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "far_end.h"
#include "forwarding_device.h"
#include "serial/com_error.h"
#include "serial/com_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class RecordingIndicator : public ComIndicator {
 public:
  std::function<void(bool)> onTransmission;
  std::string log;
  void ConnectionChanged(bool on) override { log += on ? "C+" : "C-"; }
  void TransmissionChanged(bool on) override {
    log += on ? "T+" : "T-";
    if (onTransmission) onTransmission(on);
  }
};

template <class F>
EComPort Raised(F&& operation) {
  try {
    operation();
  } catch (const EComPort& e) {
    return e;
  }
  ADD_FAILURE() << "no EComPort raised";
  return EComPort(0);
}

TEST(Win32ComPort, AMissingPortRaisesError1WithSystemCode2) {
  TComPort port;
  RecordingIndicator lamp;
  port.BindIndicator(lamp);
  port.SetPort("COM198");
  const EComPort e = Raised([&] { port.Open(); });
  EXPECT_EQ(e.Code(), 1);
  EXPECT_EQ(e.WinCode(), 2);
  EXPECT_STREQ(e.what(), "Unable to open com port (Error: 2)");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(lamp.log, "");
}

class Win32ComPortLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
    far_ = std::make_unique<FarEnd>();
    far_->OpenLine();
    port_.SetPort(FarEnd::PortName());
    port_.BindIndicator(lamp_);
  }

  // With the port's own events, so its watcher runs as in the program.
  void OpenPort() {
    port_.Open();
    ASSERT_TRUE(port_.Connected());
  }

  std::unique_ptr<FarEnd> far_;
  RecordingIndicator lamp_;
  TComPort port_;
};

TEST_F(Win32ComPortLine, ALineOfTextReachesTheFarEnd) {
  OpenPort();
  EXPECT_EQ(port_.WriteStr(u"AB\r\n"), 4);
  EXPECT_EQ(port_.WriteStr(u"\u00E9\u3042"), 2);
  EXPECT_EQ(port_.WriteStr(u"\x1A"), 1);
  EXPECT_EQ(far_->WaitForBytes(7, milliseconds(5000)), "AB\r\n\xE9\x42\x1A");
  port_.Close();
  EXPECT_FALSE(port_.Connected());
}

// The device hangs up: the write fails with error 2, the port closes itself and puts the lamp
// out, and the next Open takes the new line that came up behind the same port name.
TEST_F(Win32ComPortLine, AWriteToADeviceThatHungUpClosesThePortAndTheNameOpensTheNextLine) {
  OpenPort();
  far_->HangUp();
  std::this_thread::sleep_for(milliseconds(300));
  const EComPort e = Raised([&] { port_.WriteStr(u"lost\r\n"); });
  EXPECT_EQ(e.Code(), 2);
  EXPECT_NE(e.WinCode(), -1);
  EXPECT_FALSE(port_.Connected());
  EXPECT_EQ(lamp_.log, "C+C-");
  far_->OpenLine();
  OpenPort();
  EXPECT_EQ(port_.WriteStr(u"back"), 4);
  EXPECT_EQ(far_->WaitForBytes(4, milliseconds(5000)), "back");
  EXPECT_EQ(lamp_.log, "C+C-C+T+");
}

TEST_F(Win32ComPortLine, AWriteHeldOffByXoffReturnsAShortCountWithoutAnError) {
  OpenPort();
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  const auto start = Clock::now();
  const int written = port_.WriteStr(std::u16string(30, u'h'));  // 100 x 30 + 1000 ms
  const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(written, 0);
  EXPECT_GE(elapsed, 3500);
  EXPECT_LT(elapsed, 20000);
  EXPECT_TRUE(port_.Connected());
  EXPECT_EQ(lamp_.log, "C+T+");
}

// Wine takes every line setting the port object can express, so a refused one is made by handing
// the real device a data size no line has; the refusal and its code are the system's own.
class RefusedLineLayer : public ComDeviceLayer {
 public:
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    std::unique_ptr<ComDevice> real = PlatformDeviceLayer().Open(port, systemCode);
    if (!real) return nullptr;
    ++openings;
    return std::make_unique<Device>(std::move(real), *this);
  }
  int openings = 0;
  int closings = 0;

 private:
  class Device : public ForwardingDevice {
   public:
    Device(std::unique_ptr<ComDevice> real, RefusedLineLayer& layer) : ForwardingDevice(std::move(real)), layer_(layer) {}
    ~Device() override { ++layer_.closings; }
    DeviceStatus SetLineState(const LineState& state) override {
      LineState refused = state;
      refused.ByteSize = 9;
      return Real().SetLineState(refused);
    }

   private:
    RefusedLineLayer& layer_;
  };
};

TEST_F(Win32ComPortLine, ALineStateTheSystemRejectsRaisesError7AndLeavesThePortClosed) {
  RefusedLineLayer layer;
  TComPort port(layer);
  RecordingIndicator lamp;
  port.BindIndicator(lamp);
  port.SetPort(FarEnd::PortName());
  const EComPort e = Raised([&] { port.Open(); });
  EXPECT_EQ(e.Code(), 7);
  EXPECT_NE(e.WinCode(), 0);
  EXPECT_NE(e.WinCode(), -1);
  EXPECT_EQ(std::string(e.what()), "SetCommState function failed (Error: " + std::to_string(e.WinCode()) + ")");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(layer.openings, 1);
  EXPECT_EQ(layer.closings, 1);  // the device was closed again
  EXPECT_EQ(lamp.log, "");
}

TEST_F(Win32ComPortLine, ACloseFromInsideTheWritesNotificationAbortsIt) {
  OpenPort();
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  lamp_.onTransmission = [this](bool on) {
    if (on) port_.Close();
  };
  const auto start = Clock::now();
  const EComPort e = Raised([&] { port_.WriteStr(std::u16string(30, u'q')); });
  const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(e.Code(), 2);
  EXPECT_EQ(e.WinCode(), ERROR_OPERATION_ABORTED);
  EXPECT_LT(elapsed, 2500);  // the write's own time-out would be 4000 ms
  EXPECT_FALSE(port_.Connected());
  far_->Send("\x11");
  EXPECT_EQ(far_->WaitForBytes(1, milliseconds(800)), "");
}

}  // namespace
