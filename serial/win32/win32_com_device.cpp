// The device layer on Windows: the comm API on an overlapped handle, called through the driver
// table.
#include "serial/win32/win32_com_device.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serial/com_device.h"

namespace {

// Owns one kernel handle; closed on every path.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~UniqueHandle() {
    if (h_) CloseHandle(h_);
  }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&&) = delete;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

DeviceStatus LastError() { return DeviceStatus::Failed(static_cast<int>(GetLastError())); }
DeviceStatus StatusOf(BOOL ok) { return ok ? DeviceStatus::Ok() : LastError(); }

// What calls on an open port give once its device has been unplugged (USB adapters, docks,
// Bluetooth links), depending on the driver.
bool GoneError(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return true;
    default:
      return false;
  }
}

DeviceStatus FailedWith(DWORD error) {
  const int code = static_cast<int>(error);
  return GoneError(error) ? DeviceStatus::Gone(code) : DeviceStatus::Failed(code);
}
DeviceStatus LastFailure() { return FailedWith(GetLastError()); }

// The open port: closed through the driver that opened it, on every path.
class PortHandle {
 public:
  PortHandle(CommDriver& driver, HANDLE h) : driver_(driver), h_(h) {}
  ~PortHandle() {
    if (h_) driver_.CloseHandle(h_);
  }
  PortHandle(PortHandle&& o) noexcept : driver_(o.driver_), h_(o.h_) { o.h_ = nullptr; }
  PortHandle& operator=(PortHandle&&) = delete;
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  CommDriver& driver_;
  HANDLE h_;
};

// Port names arrive as UTF-8; the device path is "\\.\" followed by the name.
bool DevicePath(const std::string& port, std::wstring& path) {
  std::wstring name;
  if (!WideFromUtf8Strict(port, name)) return false;
  path = L"\\\\.\\" + name;
  return true;
}

DCB ToDcb(const LineState& s) {
  DCB d;
  std::memset(&d, 0, sizeof d);
  d.DCBlength = s.DCBlength;
  d.BaudRate = s.BaudRate;
  d.fBinary = s.fBinary;
  d.fParity = s.fParity;
  d.fOutxCtsFlow = s.fOutxCtsFlow;
  d.fOutxDsrFlow = s.fOutxDsrFlow;
  d.fDtrControl = s.fDtrControl;
  d.fDsrSensitivity = s.fDsrSensitivity;
  d.fTXContinueOnXoff = s.fTXContinueOnXoff;
  d.fOutX = s.fOutX;
  d.fInX = s.fInX;
  d.fErrorChar = s.fErrorChar;
  d.fNull = s.fNull;
  d.fRtsControl = s.fRtsControl;
  d.fAbortOnError = s.fAbortOnError;
  d.XonLim = s.XonLim;
  d.XoffLim = s.XoffLim;
  d.ByteSize = s.ByteSize;
  d.Parity = s.Parity;
  d.StopBits = s.StopBits;
  d.XonChar = static_cast<char>(s.XonChar);
  d.XoffChar = static_cast<char>(s.XoffChar);
  d.ErrorChar = static_cast<char>(s.ErrorChar);
  d.EofChar = static_cast<char>(s.EofChar);
  d.EvtChar = static_cast<char>(s.EvtChar);
  return d;
}

// One overlapped write: the system uses its record and reads its bytes until it completes.
struct PendingWrite {
  PendingWrite(UniqueHandle doneEvent, const std::uint8_t* data, std::size_t size)
      : done(std::move(doneEvent)), bytes(data, data + size) {
    overlapped.hEvent = done.get();
  }
  OVERLAPPED overlapped{};
  UniqueHandle done;
  std::vector<std::uint8_t> bytes;
};

class Win32ComDevice final : public ComDevice {
 public:
  Win32ComDevice(CommDriver& driver, PortHandle port, UniqueHandle waitDone, UniqueHandle stop)
      : driver_(driver), waitDone_(std::move(waitDone)), stop_(std::move(stop)), port_(std::move(port)) {}

  ~Win32ComDevice() override {
    // The system writes into the OVERLAPPED records and reads the write buffers until each
    // operation has completed, so all are cancelled and waited for before anything is freed.
    // The event watcher has ended by now; only the waits of writes can still be pending.
    CancelWait();
    AbortWrites();
    for (const std::unique_ptr<PendingWrite>& w : writes_) {
      DWORD ignored = 0;
      driver_.GetOverlappedResult(port_.get(), &w->overlapped, &ignored, TRUE);
    }
  }

  DeviceStatus SetQueueSizes(std::uint32_t inputSize, std::uint32_t outputSize) override {
    return StatusOf(driver_.SetupComm(port_.get(), inputSize, outputSize));
  }

  DeviceStatus SetLineState(const LineState& state) override {
    DCB dcb = ToDcb(state);
    return StatusOf(driver_.SetCommState(port_.get(), &dcb));
  }

  DeviceStatus SetTimeouts(const CommTimeouts& t) override {
    COMMTIMEOUTS ct{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                    t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
    return StatusOf(driver_.SetCommTimeouts(port_.get(), &ct));
  }

  DeviceStatus SetEventMask(TComEvents events) override {
    return StatusOf(driver_.SetCommMask(port_.get(), WindowsEventMask(events)));
  }

  // Once stopped, the wait looks once more, without waiting, for an empty output queue that the
  // system reported before the stop (after the last write, above all), so that Close handles it
  // before the device goes; every later wait returns Stopped.
  WaitOutcome WaitEvents(TComEvents& reported) override {
    reported = TComEvents{};
    const bool stopped = Stopped();
    if (stopped && lookedBeforeStop_) return WaitOutcome::Stopped;
    DWORD failure = ERROR_SUCCESS;
    const WaitEnd end = WaitOnce(stopped, failure);
    if (stopped || Stopped()) {
      lookedBeforeStop_ = true;
      if (end == WaitEnd::Reported) reported = EventsFromWindowsMask(waitMask_) & TComEvents{evTxEmpty};
      return reported.Empty() ? WaitOutcome::Stopped : WaitOutcome::Events;
    }
    if (end == WaitEnd::Failed) return GoneError(failure) ? WaitOutcome::Gone : WaitOutcome::Failed;
    reported = EventsFromWindowsMask(waitMask_);
    return WaitOutcome::Events;
  }

  void CancelWait() override { SetEvent(stop_.get()); }

  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override {
    if (size > MAXDWORD) return DeviceStatus::Failed(ERROR_INVALID_PARAMETER);
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return LastFailure();
    // Each write has a record and a copy of its bytes of its own: a write started from inside
    // another's notification, or abandoned by a nested close, never shares or outlives them.
    auto write = std::make_unique<PendingWrite>(std::move(done), data, size);
    PendingWrite& w = *write;
    {
      std::lock_guard lock(writesMutex_);
      writes_.push_back(std::move(write));
    }
    if (!driver_.WriteFile(port_.get(), w.bytes.data(), static_cast<DWORD>(size), &w.overlapped)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        std::lock_guard lock(writesMutex_);
        writes_.pop_back();
        return FailedWith(error);
      }
    }
    return DeviceStatus::Ok();
  }

  // Finishes the write started last: nested writes end before the ones they interrupted.
  DeviceStatus FinishWrite(std::size_t& written) override {
    written = 0;
    PendingWrite* w = nullptr;
    {
      std::lock_guard lock(writesMutex_);
      if (writes_.empty()) return DeviceStatus::Ok();
      w = writes_.back().get();
    }
    WaitForSingleObject(w->done.get(), INFINITE);
    DWORD count = 0;
    const BOOL ok = driver_.GetOverlappedResult(port_.get(), &w->overlapped, &count, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    {
      std::lock_guard lock(writesMutex_);
      writes_.pop_back();
    }
    written = count;
    // The system ends a write at its total time-out either way: success with fewer bytes, or
    // ERROR_TIMEOUT. Both are a short count; the unsent bytes are dropped.
    if (ok || error == ERROR_TIMEOUT) return DeviceStatus::Ok();
    return FailedWith(error);
  }

  DeviceStatus Purge() override {
    // A device that is gone has no queues left to discard; refusing here would make the port
    // impossible to close.
    if (!driver_.PurgeComm(port_.get(), PURGE_TXABORT | PURGE_RXABORT) && !GoneError(GetLastError())) return LastError();
    // Not every implementation of the comm API ends pending overlapped writes at PURGE_TXABORT;
    // cancelling them by their records makes sure they end, aborted, without touching the event
    // wait.
    AbortWrites();
    return DeviceStatus::Ok();
  }

  DeviceStatus GetModemStatus(ModemLines& lines) override {
    DWORD status = 0;
    if (!driver_.GetCommModemStatus(port_.get(), &status)) return LastFailure();
    lines.cts = (status & MS_CTS_ON) != 0;
    lines.dsr = (status & MS_DSR_ON) != 0;
    lines.ring = (status & MS_RING_ON) != 0;
    lines.rlsd = (status & MS_RLSD_ON) != 0;
    return DeviceStatus::Ok();
  }

  DeviceStatus ClearErrors() override {
    DWORD errors = 0;
    COMSTAT stat;
    return driver_.ClearCommError(port_.get(), &errors, &stat) ? DeviceStatus::Ok() : LastFailure();
  }

 private:
  bool Stopped() const { return WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0; }

  enum class WaitEnd { Reported, Stopped, Failed };
  // One WaitCommEvent, until the system reports events (then in waitMask_) or the stop comes; at
  // once when dontWait. failure receives the system's code of a failed wait.
  WaitEnd WaitOnce(bool dontWait, DWORD& failure) {
    ResetEvent(waitDone_.get());
    std::memset(&waitOverlapped_, 0, sizeof waitOverlapped_);
    waitOverlapped_.hEvent = waitDone_.get();
    waitMask_ = 0;
    if (driver_.WaitCommEvent(port_.get(), &waitMask_, &waitOverlapped_)) return WaitEnd::Reported;
    failure = GetLastError();
    if (failure != ERROR_IO_PENDING) return WaitEnd::Failed;
    // The completion first: of a report and a stop that are both there, the report came first.
    HANDLE both[2] = {waitDone_.get(), stop_.get()};
    const DWORD which = dontWait ? WAIT_OBJECT_0 + 1 : WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (which == WAIT_FAILED) failure = GetLastError();
    DWORD ignored = 0;
    if (which == WAIT_OBJECT_0) {
      if (driver_.GetOverlappedResult(port_.get(), &waitOverlapped_, &ignored, FALSE)) return WaitEnd::Reported;
      failure = GetLastError();
      return WaitEnd::Failed;
    }
    // The pending wait must end before its record is reused; it may have completed meanwhile,
    // with events reported before the stop. A new event mask ends it as documented (Wine ends it
    // no other way); the cancel as well.
    driver_.SetCommMask(port_.get(), 0);
    driver_.CancelIoEx(port_.get(), &waitOverlapped_);
    const bool completed = driver_.GetOverlappedResult(port_.get(), &waitOverlapped_, &ignored, TRUE) != FALSE;
    if (which != WAIT_OBJECT_0 + 1) return WaitEnd::Failed;
    return completed ? WaitEnd::Reported : WaitEnd::Stopped;
  }

  // Any thread: the watcher purges as it ends.
  void AbortWrites() {
    std::lock_guard lock(writesMutex_);
    for (const std::unique_ptr<PendingWrite>& w : writes_) driver_.CancelIoEx(port_.get(), &w->overlapped);
  }

  CommDriver& driver_;
  // Members are destroyed in reverse order: the port is closed before its events.
  UniqueHandle waitDone_;
  UniqueHandle stop_;
  PortHandle port_;

  // Watcher thread only.
  OVERLAPPED waitOverlapped_{};
  DWORD waitMask_ = 0;
  bool lookedBeforeStop_ = false;

  // Started and finished on the writing thread; cancelled by Purge, which the watcher may call.
  std::mutex writesMutex_;
  std::vector<std::unique_ptr<PendingWrite>> writes_;
};

class Win32DeviceLayer final : public ComDeviceLayer {
 public:
  explicit Win32DeviceLayer(CommDriver& driver) : driver_(driver) {}

  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    systemCode = 0;
    std::wstring path;
    if (!DevicePath(port, path)) {
      systemCode = static_cast<int>(GetLastError());
      return nullptr;
    }
    const HANDLE opened = driver_.OpenPort(path.c_str());
    if (opened == INVALID_HANDLE_VALUE || opened == nullptr) {
      systemCode = static_cast<int>(GetLastError());
      return nullptr;
    }
    PortHandle handle(driver_, opened);
    // Manual-reset events: the event wait's completion, reset before each wait, and the stop.
    UniqueHandle waitDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!waitDone || !stop) {
      systemCode = static_cast<int>(GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32ComDevice>(driver_, std::move(handle), std::move(waitDone), std::move(stop));
  }

 private:
  CommDriver& driver_;
};

}  // namespace

std::unique_ptr<ComDeviceLayer> MakeWin32DeviceLayer(CommDriver& driver, Win32WaitTimings) {
  return std::make_unique<Win32DeviceLayer>(driver);
}

ComDeviceLayer& PlatformDeviceLayer() {
  static Win32DeviceLayer layer(SystemCommDriver());
  return layer;
}

int AbortedOperationCode() { return ERROR_OPERATION_ABORTED; }
