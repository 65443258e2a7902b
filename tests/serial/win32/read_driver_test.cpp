// Reading through the Windows device layer on drivers that behave as real ones document, where
// Wine on a pseudo-terminal cannot show it: the interval read mode, a driver that ignores it, a
// purge or a removal ending a pending read.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "scripted_driver.h"
#include "serial/com_error.h"
#include "serial/com_port.h"
#include "serial/win32/win32_com_device.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class ReadOnDriver {
 public:
  explicit ReadOnDriver(const ScriptedDriver::Behaviour& behaviour = {})
      : driver(behaviour), layer(MakeWin32DeviceLayer(driver)), port(*layer) {
    port.SetPort("COM5");
    port.Open();
  }

  // A read on a thread of its own, as the reply reader does.
  std::future<std::string> ReadAsync(std::chrono::milliseconds wait) {
    return std::async(std::launch::async, [this, wait] {
      std::uint8_t buffer[64];
      const std::size_t n = port.ReadBytes(buffer, sizeof buffer, wait);
      return std::string(reinterpret_cast<const char*>(buffer), n);
    });
  }

  ScriptedDriver driver;
  std::unique_ptr<ComDeviceLayer> layer;
  TComPort port;
};

// Until the first read the port keeps the read time-outs of its settings (return at once with
// what is queued); the read then asks for an interval time-out with a total one, so a read waits
// for input, and the write time-outs stay as they were.
TEST(Win32Read, TheFirstReadSetsAnIntervalModeAndKeepsTheWriteTimeOuts) {
  ReadOnDriver run;
  COMMTIMEOUTS t = run.driver.Timeouts();
  EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  std::uint8_t buffer[8];
  EXPECT_EQ(run.port.ReadBytes(buffer, sizeof buffer, 50ms), 0u);
  t = run.driver.Timeouts();
  EXPECT_GT(t.ReadIntervalTimeout, 0u);
  EXPECT_LT(t.ReadIntervalTimeout, 100u);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_GT(t.ReadTotalTimeoutConstant, 0u);
  EXPECT_LT(t.ReadTotalTimeoutConstant, MAXDWORD);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
  // A settings change afterwards hands the system the new write time-outs in the same mode.
  run.port.Timeouts().SetWriteTotalConstant(2000);
  t = run.driver.Timeouts();
  EXPECT_GT(t.ReadIntervalTimeout, 0u);
  EXPECT_LT(t.ReadIntervalTimeout, 100u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 2000u);
}

// One read waits for input in one ReadFile, whichever way the driver behaves: a driver that
// ignores the mode is asked again after a pause, not in a spinning loop.
TEST(Win32Read, WaitingForInputDoesNotSpinOnEitherDriver) {
  struct Case {
    const char* name;
    bool readsNeverWait;
    int mostCalls;  // in 600 ms
  };
  for (const Case c :
       {Case{"honours the read time-outs", false, 2}, Case{"completes empty at once", true, 120}}) {
    ReadOnDriver run({.readsNeverWait = c.readsNeverWait});
    auto read = run.ReadAsync(600ms);
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready) << c.name;
    EXPECT_EQ(read.get(), "") << c.name;
    EXPECT_GE(run.driver.ReadCalls(), 1) << c.name;
    EXPECT_LE(run.driver.ReadCalls(), c.mostCalls) << c.name;

    auto answered = run.ReadAsync(10000ms);
    std::this_thread::sleep_for(200ms);
    const auto sent = Clock::now();
    run.driver.DeviceSends("Ok\r\n>");
    ASSERT_EQ(answered.wait_for(5s), std::future_status::ready) << c.name;
    EXPECT_EQ(answered.get(), "Ok\r\n>") << c.name;
    EXPECT_LT(Clock::now() - sent, 2000ms) << c.name;
  }
}

// A purge by someone else ends the pending read with ERROR_OPERATION_ABORTED; the device is
// still there, so the read goes on waiting and takes what comes next.
TEST(Win32Read, AReadEndedByAPurgeGoesOnWhileTheDeviceIsThere) {
  ReadOnDriver run;
  auto read = run.ReadAsync(10000ms);
  std::this_thread::sleep_for(200ms);
  run.driver.PurgeComm(reinterpret_cast<HANDLE>(0x5EED), PURGE_RXABORT);
  std::this_thread::sleep_for(200ms);
  run.driver.DeviceSends("after");
  ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(read.get(), "after");
}

// The adapter goes while a read waits: the read fails with the driver's code and says the device
// is gone; the port closes only at its next call on its own thread.
TEST(Win32Read, ARemovalDuringAReadFailsItWithError3) {
  ReadOnDriver run;
  auto read = run.ReadAsync(10000ms);
  std::this_thread::sleep_for(200ms);
  run.driver.Unplug(ERROR_BAD_COMMAND);
  ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
  try {
    read.get();
    ADD_FAILURE() << "the read on a removed device returned normally";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceRead);
    EXPECT_EQ(e.WinCode(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(std::string(e.what()), "ReadFile function failed (Error: 995)");
  }
  EXPECT_TRUE(run.port.Connected());
}

}  // namespace
