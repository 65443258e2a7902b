// The port object on the Win32 layer: its errors carry the system's codes and a device that hangs
// up closes the port (what may happen inside a write's notification: serial/device_contract_test).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "far_end.h"
#include "serial/forwarding_device.h"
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
    Device(std::unique_ptr<ComDevice> real, RefusedLineLayer& layer)
        : ForwardingDevice(std::move(real)), layer_(layer) {}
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
  EXPECT_EQ(std::string(e.what()),
            "SetCommState function failed (Error: " + std::to_string(e.WinCode()) + ")");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(layer.openings, 1);
  EXPECT_EQ(layer.closings, 1);  // the device was closed again
  EXPECT_EQ(lamp.log, "");
}

// Wine ends the event wait of a line that hangs up while the port idles as if it had been
// cancelled; asked, the device says it is gone, and the port closes itself as the window idles.
TEST_F(Win32ComPortLine, AHangUpWhileThePortIdlesClosesIt) {
  OpenPort();
  far_->HangUp();
  const auto start = Clock::now();
  while (port_.Connected() && Clock::now() - start < std::chrono::seconds(5)) {
    port_.ProcessHandedOverEvents();
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_FALSE(port_.Connected());
  EXPECT_EQ(lamp_.log, "C+C-");
  // The next transfer opens the line anew at once.
  far_->OpenLine();
  OpenPort();
  EXPECT_EQ(port_.WriteStr(u"back"), 4);
  EXPECT_EQ(far_->WaitForBytes(4, milliseconds(5000)), "back");
}

// The thread that owns a window, as the window's thread does during a transfer.
class WindowOfThisThread {
 public:
  WindowOfThisThread() {
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"VeskaHungWindowTest";
    RegisterClassW(&c);
    window_ =
        CreateWindowExW(0, c.lpszClassName, L"hung window test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        10, 10, 200, 100, nullptr, nullptr, c.hInstance, nullptr);
    Pump();
  }
  ~WindowOfThisThread() {
    DestroyWindow(window_);
    Pump();
  }
  HWND Handle() const { return window_; }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }

 private:
  HWND window_ = nullptr;
};

// hung_window_probe, beside this program, watching the window from another process.
class HungWindowProbe {
 public:
  HungWindowProbe(HWND window, int ms) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"hung_window_probe.exe";
    std::wstring command = L"\"" + path + L"\" " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(window)) + L" " +
                           std::to_wstring(ms);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    started_ = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &si, &pi_);
    if (started_) Sleep(300);  // it is watching
  }
  ~HungWindowProbe() {
    if (!started_) return;
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_ != FALSE; }
  // How many of its looks took the window for hung.
  DWORD HungLooks() {
    WaitForSingleObject(pi_.hProcess, 60000);
    DWORD code = 255;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  BOOL started_ = FALSE;
  PROCESS_INFORMATION pi_{};
};

// A write held off by XOFF for 7 s (60 bytes) on the window's thread: the system never takes the
// window for hung (it would grey it and offer to end the program after 5 s). The probe first
// shows that it does see a thread that stops looking at its queue for as long.
TEST_F(Win32ComPortLine, AWriteHeldOffLongDoesNotMakeTheWindowLookHung) {
  WindowOfThisThread window;
  {
    HungWindowProbe probe(window.Handle(), 7000);
    ASSERT_TRUE(probe.Started());
    Sleep(6500);
    WindowOfThisThread::Pump();
    if (probe.HungLooks() == 0)
      GTEST_SKIP() << "this system's IsHungAppWindow does not report a thread asleep for 6.5 s";
  }
  OpenPort();
  far_->Send("\x13");
  std::this_thread::sleep_for(milliseconds(200));
  WindowOfThisThread::Pump();
  HungWindowProbe probe(window.Handle(), 7000);
  ASSERT_TRUE(probe.Started());
  const auto start = Clock::now();
  const int written = port_.WriteStr(std::u16string(60, u'z'));  // 100 x 60 + 1000 ms
  const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  WindowOfThisThread::Pump();
  EXPECT_EQ(probe.HungLooks(), 0u);
  EXPECT_EQ(written, 0);
  EXPECT_GE(elapsed, 6000);
  EXPECT_TRUE(port_.Connected());
}

}  // namespace
