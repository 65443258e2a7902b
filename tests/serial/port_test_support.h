// Helpers for tests of the port object against a pseudo-terminal: a stand-in for the
// user-interface thread's event loop, the window's real lamps on a view that logs them, and a
// thin wrapper around the real device layer that injects faults and counts calls.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serial/com_device.h"
#include "serial/com_port.h"
#include "window/com_led.h"

// The test thread plays the user-interface thread: the watcher wakes it through the port's UI
// waker, and Pump handles what was handed over, as the application's event loop does.
class UiLoop {
 public:
  explicit UiLoop(TComPort& port);
  ~UiLoop();  // the port's watcher may outlive this loop: it must stop waking it
  // Handles handed-over sets until done() holds or the time is up; returns done().
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Handles handed-over sets for the given time.
  void PumpFor(std::chrono::milliseconds time);
  int Wakes() const { return wakes_.load(); }

 private:
  TComPort& port_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  std::atomic<int> wakes_{0};
};

// A window's two real lamps (connection, then transmission) on a view that logs each change as
// "<name> conn on", "<name> tx off", ... At each change the lamp processes pending events as it
// does in the window: with `handles` given, the sets the watcher handed over to that port (as
// the event loop would), then the user's reaction (onConnection, onTransmission), if set.
class LoggedLamps : private ComLedView {
 public:
  LoggedLamps(std::string name, std::vector<std::string>& log, TComPort* handles = nullptr)
      : name_(std::move(name)), log_(log), handles_(handles) {}
  // Binds both lamps to the port (nullptr: to none).
  void Bind(TComPort* port);
  std::function<void(bool)> onConnection;    // runs at a connection change, if set
  std::function<void(bool)> onTransmission;  // runs at a transmission change, if set

 private:
  void RepaintLamp(const TComLed& lamp) override;
  void ProcessPendingEvents() override;

  std::string name_;
  std::vector<std::string>& log_;
  TComPort* handles_;
  // The change being processed: set by the repaint, which the lamp asks for just before.
  TLedSignal changed_ = lsConn;
  bool lit_ = false;
  TComLed connection_{*this, lsConn};
  TComLed transmission_{*this, lsTx};
};

// Which device operation a fault is injected into.
enum class DeviceOp {
  Open,
  SetQueueSizes,
  SetLineState,
  SetTimeouts,
  SetEventMask,
  StartWrite,
  FinishWrite,
  Purge,
  GetModemStatus,
  ClearErrors
};

// Injects what a pseudo-terminal cannot produce around the platform's device layer: every call
// is counted and reaches the real device, unless a fault is set for its operation: then it fails
// with the given system code (a fault set as gone also says that the device is gone, as a layer
// does for a removed device).
class FaultyDeviceLayer : public ComDeviceLayer {
 public:
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override;

  int Count(DeviceOp op) const;
  void ResetCounts();
  void SetFault(DeviceOp op, int systemCode, bool gone = false);
  void ClearFault(DeviceOp op);
  // Events a pseudo-terminal cannot raise (a line error, say): added to the next set the real
  // device reports.
  void InjectEvents(TComEvents events);
  TComEvents TakeInjectedEvents();
  // Events added to what the real device returns with a stop, as registered before it.
  void InjectAtStop(TComEvents events);
  TComEvents InjectedAtStop() const;
  // The last line state and time-outs handed to a device.
  LineState LastLineState() const;
  CommTimeouts LastTimeouts() const;

  // Used by the wrapped devices.
  // Counts the call; returns the injected failure, or Ok when the real device is to be called.
  DeviceStatus Call(DeviceOp op);
  void Record(const LineState& s);
  void Record(const CommTimeouts& t);

 private:
  mutable std::mutex mutex_;
  std::map<DeviceOp, int> counts_;
  std::map<DeviceOp, DeviceStatus> faults_;
  TComEvents injected_;
  TComEvents injectedAtStop_;
  LineState lastLineState_{};
  CommTimeouts lastTimeouts_{};
};
