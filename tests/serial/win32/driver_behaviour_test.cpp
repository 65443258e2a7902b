// The real Windows device layer, the real port object and the real transfer on drivers that
// behave as real Windows drivers do, which Wine on a pseudo-terminal does not: one row for each,
// asserting what the user sees (the message, the lamps, whether the port stays open, the
// cut-line flag) and what the next transfer sends.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "scripted_driver.h"
#include "serial/com_error.h"
#include "serial/com_port.h"
#include "serial/win32/win32_com_device.h"
#include "transfer/installer_transfer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kProgram = "10 PRINT 1\r\n20 PRINT 2\r\n30 END\r\n";
// What the device receives of one whole transfer.
const std::string kWhole = kProgram + "\x1A";

long long MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<milliseconds>(b - a).count();
}

// The installer in a folder of the test's own, made the current directory for the test's life.
class InstallerFolder {
 public:
  InstallerFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    GetCurrentDirectoryW(MAX_PATH, previous_);
    path_ = std::wstring(base) + L"veska-driver-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
    const std::wstring file = path_ + L"\\VESKA.BAS";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, kProgram.data(), static_cast<DWORD>(kProgram.size()), &written, nullptr);
    CloseHandle(h);
    SetCurrentDirectoryW(path_.c_str());
  }
  ~InstallerFolder() {
    SetCurrentDirectoryW(previous_);
    DeleteFileW((path_ + L"\\VESKA.BAS").c_str());
    RemoveDirectoryW(path_.c_str());
  }

 private:
  wchar_t previous_[MAX_PATH]{};
  std::wstring path_;
};

class Host : public TransferHost {};

// The window's two lamps: each change handles what the watcher has handed over, as the
// window's lamps process pending messages.
class Lamps : public ComIndicator {
 public:
  explicit Lamps(TComPort& port) : port_(port) {}
  void ConnectionChanged(bool on) override {
    connection = on;
    port_.ProcessHandedOverEvents();
  }
  void TransmissionChanged(bool on) override {
    transmission = on;
    port_.ProcessHandedOverEvents();
  }
  bool connection = false;
  bool transmission = false;

 private:
  TComPort& port_;
};

// The transmission lamp after a write held off depends on whether the empty output queue of the
// write before was handled before or after the held one began: either is right.
enum class Lamp { Off, Lit, Either };

// What the user sees once a step is over.
struct Seen {
  std::string message;  // "Done." or the error box's text
  bool connectionLamp = false;
  Lamp transmissionLamp = Lamp::Off;
  bool portOpen = false;
  bool cutLine = false;
};

bool Shows(const Seen& now, const Seen& expected) {
  const bool lamp = expected.transmissionLamp == Lamp::Either ||
                    now.transmissionLamp == expected.transmissionLamp;
  return now.message == expected.message && now.connectionLamp == expected.connectionLamp && lamp &&
         now.portOpen == expected.portOpen && now.cutLine == expected.cutLine;
}

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  const char* lamp = s.transmissionLamp == Lamp::Off   ? "off"
                     : s.transmissionLamp == Lamp::Lit ? "lit"
                                                       : "either";
  return out << "{\"" << s.message << "\", connection lamp " << (s.connectionLamp ? "lit" : "off")
             << ", transmission lamp " << lamp << ", port " << (s.portOpen ? "open" : "closed")
             << ", cut line " << (s.cutLine ? "set" : "clear") << "}";
}

// The window idling: it handles what the watcher hands over as it comes.
void IdleFor(TComPort& port, milliseconds time) {
  const auto start = Clock::now();
  while (Clock::now() - start < time) {
    port.ProcessHandedOverEvents();
    std::this_thread::sleep_for(milliseconds(10));
  }
}

struct Row {
  const char* name;
  ScriptedDriver::Behaviour behaviour;
  std::function<void(ScriptedDriver&)> before;              // scripts the first transfer
  Seen first;                                               // after it
  std::function<void(ScriptedDriver&, TComPort&)> between;  // the device, or the user, acts
  Seen afterwards;                                          // once the program has idled
  std::string nextSends;  // from `between` on, through the next transfer
  std::string nextMessage;
  bool longWait = false;  // the first transfer waits long: the thread must have looked alive
};

const std::string kTimedOut3of12 =
    "The write of line 2 of 3 timed out: only 3 of its 12 bytes went out, so the device holds an incomplete program";

const Row kRows[] = {
    {.name = "serial.sys: a time-out is success with fewer bytes",
     .behaviour = {},
     .before = [](ScriptedDriver& d) { d.HoldOffDuringWrite(2, 3); },
     .first = {kTimedOut3of12, true, Lamp::Either, true, true},
     .between = [](ScriptedDriver& d, TComPort&) { d.Xon(); },
     .afterwards = {"", true, Lamp::Either, true, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name =
         "usbser.sys: a time-out ends as ERROR_SEM_TIMEOUT (121), with the count of what went out",
     .behaviour = {.timeOut = ScriptedDriver::TimeOutForm::SemTimeout},
     .before = [](ScriptedDriver& d) { d.HoldOffDuringWrite(2, 3); },
     .first = {kTimedOut3of12, true, Lamp::Either, true, true},
     .between = [](ScriptedDriver& d, TComPort&) { d.Xon(); },
     .afterwards = {"", true, Lamp::Either, true, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name = "a driver that ends a time-out with WAIT_TIMEOUT (258)",
     .behaviour = {.timeOut = ScriptedDriver::TimeOutForm::WaitTimeout},
     .before = [](ScriptedDriver& d) { d.HoldOffDuringWrite(2, 3); },
     .first = {kTimedOut3of12, true, Lamp::Either, true, true},
     .between = [](ScriptedDriver& d, TComPort&) { d.Xon(); },
     .afterwards = {"", true, Lamp::Either, true, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name =
         "FTDI-like: the adapter takes bytes while held off and reports the output empty early; "
         "closing clears them",
     .behaviour = {.txEmpty = ScriptedDriver::TxEmpty::Early, .adapterBuffer = 4},
     .before = [](ScriptedDriver& d) { d.HoldOffDuringWrite(2, 3); },
     .first =
         {"The write of line 2 of 3 timed out: only 7 of its 12 bytes went out, so the device holds an "
          "incomplete program",
          true, Lamp::Off, true, true},
     // The user ends the program (or picks another port); the device lets go later.
     .between =
         [](ScriptedDriver& d, TComPort& port) {
           port.Close();
           d.Xon();
         },
     // The device still holds the cut line: the port name remembers it across the close.
     .afterwards = {"", false, Lamp::Off, false, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name = "a driver that never reports the output empty",
     .behaviour = {.txEmpty = ScriptedDriver::TxEmpty::Never},
     .before = [](ScriptedDriver&) {},
     // Only the driver's report puts the transmission lamp out.
     .first = {"Done.", false, Lamp::Lit, false, false},
     .between = [](ScriptedDriver&, TComPort&) {},
     .afterwards = {"", false, Lamp::Lit, false, false},
     .nextSends = kWhole,
     .nextMessage = "Done."},
    {.name = "usbser.sys on Windows 11: an event wait ends with 995 once after a write, then works",
     .behaviour = {},
     .before = [](ScriptedDriver& d) { d.FailWaitAfterWrite(1, ERROR_OPERATION_ABORTED); },
     .first = {"Done.", false, Lamp::Off, false, false},
     .between = [](ScriptedDriver&, TComPort&) {},
     .afterwards = {"", false, Lamp::Off, false, false},
     .nextSends = kWhole,
     .nextMessage = "Done."},
    {.name = "removal during a write: 995, then 22 for every call",
     .behaviour = {},
     .before = [](ScriptedDriver& d) { d.UnplugDuringWrite(2, ERROR_BAD_COMMAND); },
     // Nobody knows how much of the line went out: the device may hold part of it.
     .first = {"WriteFile function failed (Error: 995)", false, Lamp::Either, false, true},
     .between = [](ScriptedDriver& d, TComPort&) { d.Replug(); },
     .afterwards = {"", false, Lamp::Either, false, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name = "removal during a write: 995, then 1167 for every call",
     .behaviour = {},
     .before = [](ScriptedDriver& d) { d.UnplugDuringWrite(2, ERROR_DEVICE_NOT_CONNECTED); },
     // Nobody knows how much of the line went out: the device may hold part of it.
     .first = {"WriteFile function failed (Error: 995)", false, Lamp::Either, false, true},
     .between = [](ScriptedDriver& d, TComPort&) { d.Replug(); },
     .afterwards = {"", false, Lamp::Either, false, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name = "removal while the port idles open: the event wait ends with 995, then 1167",
     .behaviour = {},
     .before = [](ScriptedDriver& d) { d.HoldOffDuringWrite(2, 3); },
     .first = {kTimedOut3of12, true, Lamp::Either, true, true},
     // Plugged in again once the watcher has seen it go; the window handles that when it idles.
     .between =
         [](ScriptedDriver& d, TComPort& port) {
           IdleFor(port, milliseconds(300));
           d.Unplug(ERROR_DEVICE_NOT_CONNECTED);
           std::this_thread::sleep_for(milliseconds(500));
           d.Replug();
         },
     // The adapter came back under the same name, and the device kept the cut line.
     .afterwards = {"", false, Lamp::Either, false, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done."},
    {.name = "SetCommState refused with 87",
     .behaviour = {.refuseLineStateWith = ERROR_INVALID_PARAMETER},
     .before = [](ScriptedDriver&) {},
     .first = {"SetCommState function failed (Error: 87)", false, Lamp::Off, false, false},
     .between = [](ScriptedDriver&, TComPort&) {},
     .afterwards = {"", false, Lamp::Off, false, false},
     .nextSends = "",
     .nextMessage = "SetCommState function failed (Error: 87)"},
    {.name = "a port whose Open blocks 8 s (a Bluetooth link connecting)",
     .behaviour = {.openTakes = milliseconds(8000)},
     .before = [](ScriptedDriver&) {},
     .first = {"Done.", false, Lamp::Off, false, false},
     .between = [](ScriptedDriver& d, TComPort&) { d.SetOpenTime(milliseconds(0)); },
     .afterwards = {"", false, Lamp::Off, false, false},
     .nextSends = kWhole,
     .nextMessage = "Done.",
     .longWait = true},
    {.name = "a write the driver never ends: cancelled well past its time-out and reported as one",
     .behaviour = {.timeOut = ScriptedDriver::TimeOutForm::Never},
     .before = [](ScriptedDriver& d) { d.HoldOffDuringWrite(2, 3); },
     .first = {kTimedOut3of12, true, Lamp::Either, true, true},
     .between = [](ScriptedDriver& d, TComPort&) { d.Xon(); },
     .afterwards = {"", true, Lamp::Either, true, true},
     .nextSends = "\r\n" + kWhole,
     .nextMessage = "Done.",
     .longWait = true},
};

class DriverRun {
 public:
  explicit DriverRun(const ScriptedDriver::Behaviour& behaviour)
      : driver(behaviour), layer(MakeWin32DeviceLayer(driver)), port(*layer) {
    // At 9600 baud, with its pause of 96 ms after each line: the watcher is back in its wait
    // before the next line, as on a real line.
    port.SetPort("COM5");
    port.BindIndicator(lamps);
  }
  ~DriverRun() { port.UnbindIndicator(lamps); }

  std::string Transfer() {
    try {
      if (transfer.Run(InstallerChoice::Veska) == TransferOutcome::Sent) return "Done.";
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(neither Done. nor an error)";
  }

  Seen Now(std::string message) const {
    return {std::move(message), lamps.connection, lamps.transmission ? Lamp::Lit : Lamp::Off,
            port.Connected(), port.MayHoldCutLine()};
  }

  // The program idles, handling what the watcher hands over, until the user would see `expected`
  // (or a generous while has passed).
  Seen IdleUntil(const Seen& expected) {
    const auto start = Clock::now();
    while (!Shows(Now(expected.message), expected) &&
           Clock::now() - start < std::chrono::seconds(3)) {
      port.ProcessHandedOverEvents();
      std::this_thread::sleep_for(milliseconds(10));
    }
    return Now(expected.message);
  }

  InstallerFolder folder;
  ScriptedDriver driver;
  std::unique_ptr<ComDeviceLayer> layer;
  TComPort port;
  Lamps lamps{port};
  Host host;
  InstallerTransfer transfer{port, host};
};

TEST(Win32DriverTable, WhatTheUserSeesOnEachDriver) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    DriverRun run(row.behaviour);
    row.before(run.driver);
    const auto start = Clock::now();
    const std::string message = run.Transfer();
    const auto end = Clock::now();
    Seen expected = row.first;
    expected.message =
        message;  // compared on its own below, so that a wrong one does not make this wait
    EXPECT_PRED2(Shows, run.IdleUntil(expected), row.first);
    if (row.longWait) {
      // In slices, each time letting the system see the thread alive: never 5 s without.
      // The longest stretch without a sign of life, from the start to the end of the transfer.
      const std::vector<Clock::time_point> alive = run.driver.AliveCalls();
      long long longestGap = 0;
      Clock::time_point last = start;
      for (const Clock::time_point at : alive) {
        longestGap = std::max(longestGap, MsBetween(last, at));
        last = at;
      }
      longestGap = std::max(longestGap, MsBetween(last, end));
      EXPECT_LT(longestGap, 2000) << "of " << MsBetween(start, end) << " ms, " << alive.size()
                                  << " signs of life";
      EXPECT_GE(MsBetween(start, end), 2200);  // the write's own time-out, or the opening
    }

    const std::size_t before = run.driver.Wire().size();
    row.between(run.driver, run.port);
    EXPECT_PRED2(Shows, run.IdleUntil(row.afterwards), row.afterwards);
    EXPECT_EQ(run.Transfer(), row.nextMessage);
    run.driver.Drain();
    EXPECT_EQ(run.driver.Wire().substr(before), row.nextSends);
    run.port.Close();
    EXPECT_EQ(run.driver.HandlesOpen(), 0);
  }
}

// After a whole transfer the adapter may still hold the last bytes it took; the close must not
// touch the output at all (only what a held-off or cut-short write left behind is aborted and
// cleared): no write is pending, and drivers that flush on PURGE_TXABORT would drop the 0x1A.
TEST(Win32DriverTable, ClosingAfterAWholeTransferKeepsWhatTheAdapterStillSends) {
  DriverRun run({.adapterLags = true});
  EXPECT_EQ(run.Transfer(), "Done.");
  run.driver.Drain();
  EXPECT_EQ(run.driver.Wire(), kWhole);
  const std::vector<DWORD> purges = run.driver.PurgeFlags();
  ASSERT_FALSE(purges.empty());
  for (DWORD flags : purges) EXPECT_EQ(flags, static_cast<DWORD>(PURGE_RXABORT | PURGE_RXCLEAR));
}

// A cut-short write: the close clears both queues as well as aborting what is pending.
TEST(Win32DriverTable, ClosingAfterACutShortWritePurgesWithClear) {
  DriverRun run({.adapterBuffer = 4});
  run.driver.HoldOffDuringWrite(1, 0);
  EXPECT_NE(run.Transfer(), "Done.");
  run.port.Close();
  const std::vector<DWORD> purges = run.driver.PurgeFlags();
  ASSERT_FALSE(purges.empty());
  for (DWORD flags : purges)
    EXPECT_EQ(flags, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// An opening that never returns (a link that does not connect) is given up, as the system gives
// up such a link, with ERROR_SEM_TIMEOUT; the handle that comes later is closed, never leaked.
TEST(Win32DriverTable, AnOpeningThatNeverReturnsIsGivenUp) {
  ScriptedDriver driver;
  std::unique_ptr<ComDeviceLayer> layer =
      MakeWin32DeviceLayer(driver, Win32WaitTimings{.openLimit = milliseconds(1500)});
  TComPort port(*layer);
  port.SetPort("COM5");
  driver.BlockOpens();
  const auto start = Clock::now();
  std::string message;
  try {
    port.Open();
  } catch (const EComPort& e) {
    message = e.what();
  }
  const long long took = MsBetween(start, Clock::now());
  EXPECT_EQ(message, "Unable to open com port (Error: 121)");
  EXPECT_GE(took, 1400);
  EXPECT_LT(took, 15000);
  EXPECT_FALSE(port.Connected());
  EXPECT_GE(driver.AliveCalls().size(), 5u);

  driver.ReleaseOpens();
  for (int i = 0; i < 300 && driver.HandlesClosed() == 0; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(driver.HandlesClosed(), 1);
  EXPECT_EQ(driver.HandlesOpen(), 0);
}

// The program idles, handling what the watcher hands over, until the port has closed (or a
// generous while has passed); the message of the error that handling raised, if any.
std::string IdleUntilClosed(TComPort& port) {
  std::string message;
  const auto start = Clock::now();
  while (port.Connected() && Clock::now() - start < std::chrono::seconds(5)) {
    try {
      port.ProcessHandedOverEvents();
    } catch (const EComPort& e) {
      message = e.what();
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return message;
}

// A driver whose event waits keep failing while the device answers: the watcher tries again a
// few times in a row, then ends, and the port closes saying why (an unplug would go unnoticed
// from then on); nothing spins, and the next transfer opens the port again and goes through.
TEST(Win32DriverTable, AnEventWaitThatKeepsFailingClosesThePortWithAMessage) {
  DriverRun run({.failEveryWait = ERROR_OPERATION_ABORTED});
  EXPECT_EQ(run.Transfer(), "Done.");
  EXPECT_EQ(run.driver.Wire(), kWhole);
  run.port.Open();
  EXPECT_EQ(IdleUntilClosed(run.port), "WaitCommEvent function failed (Error: 995)");
  EXPECT_FALSE(run.port.Connected());
  EXPECT_FALSE(run.lamps.connection);
  const int ended = run.driver.WaitsEnded();
  EXPECT_LE(ended, 2 * 10);  // two openings, a handful of tries each
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(run.driver.WaitsEnded(), ended);
  EXPECT_EQ(run.driver.HandlesOpen(), 0);
  EXPECT_EQ(run.Transfer(), "Done.");
  EXPECT_EQ(run.driver.Wire(), kWhole + kWhole);
}

// A driver that ends the pending event wait with 995 at every write, reporting nothing: those
// are not failures in a row. However many writes one opening makes, the watcher keeps watching,
// and an unplug afterwards is noticed (the port closes itself, no message: the device went).
TEST(Win32DriverTable, AnEventWaitEndedAtEveryWriteKeepsTheWatcherWatching) {
  DriverRun run({.failWaitAtEveryWrite = ERROR_OPERATION_ABORTED});
  run.port.Open();
  for (int write = 1; write <= 16; ++write) {
    SCOPED_TRACE(write);
    ASSERT_EQ(run.port.WriteBytes("10 PRINT 1\r\n"), 12);
    IdleFor(run.port, milliseconds(80));  // the watcher is back in its wait
  }
  ASSERT_TRUE(run.port.Connected());
  run.driver.Unplug(ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(IdleUntilClosed(run.port), "");
  EXPECT_FALSE(run.port.Connected());
  EXPECT_FALSE(run.lamps.connection);
  EXPECT_EQ(run.driver.HandlesOpen(), 0);
}

}  // namespace
