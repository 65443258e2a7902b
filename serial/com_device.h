// The platform seam: the few operations the port object needs from an open serial device.
// One implementation per platform (POSIX termios, Win32 comm API); tests may wrap one to
// inject faults a pseudo-terminal cannot produce. These comments are the device contract's one
// statement. "The port's thread" is the thread that drives the port object: the user-interface
// thread in the window, a port's own worker thread in veskasend-cli.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/com_values.h"
#include "serial/line_state.h"

// Outcome of a device call: ok, or failed with the system's error code (errno, GetLastError).
// gone: the failure says that the device has hung up or been removed; the layer decides which
// codes mean that on its platform.
struct DeviceStatus {
  bool ok = true;
  int systemCode = 0;
  bool gone = false;
  static DeviceStatus Ok() { return {}; }
  static DeviceStatus Failed(int code) { return {false, code, false}; }
  static DeviceStatus Gone(int code) { return {false, code, true}; }
  explicit operator bool() const { return ok; }
};

struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool ring = false;
  bool rlsd = false;
};

enum class WaitOutcome {
  Events,   // line events were reported
  Stopped,  // CancelWait was called; reported holds what was registered before it
  Gone,     // the device hung up or was removed; the watcher ends and the port closes
  Failed,   // the wait keeps failing; the watcher ends and the port closes with ceWaitEvents
};

class ComDevice {
 public:
  virtual ~ComDevice() = default;  // closes the device

  // Line configuration, one call per step.
  virtual DeviceStatus SetQueueSizes(std::uint32_t inputSize, std::uint32_t outputSize) = 0;
  virtual DeviceStatus SetLineState(const LineState& state) = 0;
  virtual DeviceStatus SetTimeouts(const CommTimeouts& timeouts) = 0;

  // Event watching: the port's thread sets the mask before the watcher starts; the watcher waits,
  // and after a stop clears the mask (no events) and purges; any thread may cancel.
  // A cancel ends the pending wait, or the next one if none is pending, and every later one,
  // with Stopped and without waiting for anything new; `reported` then holds the events in the
  // mask that the device registered before and has not returned yet (often none). What of them
  // still counts is the watcher's decision, not the device's.
  virtual DeviceStatus SetEventMask(TComEvents events) = 0;
  virtual WaitOutcome WaitEvents(TComEvents& reported) = 0;
  virtual void CancelWait() = 0;
  // After WaitEvents returned Failed: the system's code of the failure, -1 when there is none.
  virtual int WaitFailureCode() const { return -1; }

  // One write: started, then waited for until all bytes have left the output queue or the
  // total write time-out has run out (bytes not sent by then are dropped, never sent later).
  // FinishWrite reports how many bytes were sent; a time-out is not a failure.
  // A device holds one write at a time: between StartWrite and FinishWrite the port object
  // notifies its indicators, and pending events are processed there, but it starts no other
  // write in that time (it refuses one, see TComPort::WriteBytes). What may run there: Purge
  // (a Close), which aborts the write, so FinishWrite fails with AbortedOperationCode() or is
  // never called because the device is destroyed first; the configuration calls (a settings
  // change), which leave the write and its time-out as they were started. Both calls, and the
  // destructor, come from the port's thread; Purge may also come from the watcher.
  virtual DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) = 0;
  virtual DeviceStatus FinishWrite(std::size_t& written) = 0;

  // Input. Waits up to `wait` for the device to have sent something, then takes what has arrived,
  // up to `capacity` bytes (`got` = 0 when the wait ran out). One reader thread at a time, which
  // may run while another thread writes. CancelRead (any thread) ends a pending Read at once with
  // got = 0, and every later one. A device that is gone fails the read with gone set; the reader
  // does not close it (the port object's own thread does, at its next call).
  virtual DeviceStatus Read(std::uint8_t* into, std::size_t capacity,
                            std::chrono::milliseconds wait, std::size_t& got) = 0;
  virtual void CancelRead() = 0;

  // Aborts pending writes and discards both queues; a Read pending then goes on waiting for
  // what comes after. A device that is gone has none left, so that is no failure.
  virtual DeviceStatus Purge() = 0;
  // A device without modem lines reports all of them off.
  virtual DeviceStatus GetModemStatus(ModemLines& lines) = 0;
  virtual DeviceStatus ClearErrors() = 0;
};

// Opens devices by the port object's name. Open returns nullptr and sets systemCode on failure.
class ComDeviceLayer {
 public:
  virtual ~ComDeviceLayer() = default;
  virtual std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) = 0;
};

// The layer of the platform the program runs on.
ComDeviceLayer& PlatformDeviceLayer();
// The system's code for an operation aborted by a close (ECANCELED, ERROR_OPERATION_ABORTED).
int AbortedOperationCode();
// The system's code for a write refused because another one is in progress on the port (EBUSY,
// ERROR_BUSY).
int BusyOperationCode();
