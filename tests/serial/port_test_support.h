// Helpers for tests of the port object against a pseudo-terminal: a stand-in for the
// user-interface thread's event loop, indicators that log what they are told, and a thin
// wrapper around the real device layer that counts calls and injects faults.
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

// Logs each notification as "<name> conn on", "<name> tx off", ...; like the real lamps it
// handles the port's handed-over events whenever it is notified.
class LoggingIndicator : public ComIndicator {
 public:
  LoggingIndicator(std::string name, std::vector<std::string>& log, TComPort* port = nullptr)
      : name_(std::move(name)), log_(log), port_(port) {}
  void ConnectionChanged(bool on) override;
  void TransmissionChanged(bool on) override;
  std::function<void(bool)> onConnection;    // runs after logging, if set
  std::function<void(bool)> onTransmission;  // runs after logging, if set

 private:
  std::string name_;
  std::vector<std::string>& log_;
  TComPort* port_;
};

// Which device operation a fault is injected into.
enum class DeviceOp {
  Open, SetQueueSizes, SetLineState, SetTimeouts, SetEventMask, StartWrite, FinishWrite,
  Purge, GetModemStatus, ClearErrors
};

// Wraps the platform's device layer: every call reaches the real device, is counted, and fails
// instead with the given system code while a fault is set for its operation; a fault set as gone
// also says that the device is gone, as a layer does for a removed device.
class CountingDeviceLayer : public ComDeviceLayer {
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
  LineState lastLineState_{};
  CommTimeouts lastTimeouts_{};
};
