// The device layer on Windows: the comm API on an overlapped handle, called through the driver
// table.
#include "serial/win32/win32_com_device.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial/com_device.h"
#include "serial/win32/kernel_handle.h"
#include "serial/win32/port_opening.h"
#include "serial/win32/responsive_wait.h"

namespace {

// The device's events; closed on every path.
using UniqueHandle = KernelHandle;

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

// How drivers end a write at its total time-out when they do not report success with fewer
// bytes (serial.sys): Wine with ERROR_TIMEOUT, usbser.sys with ERROR_SEM_TIMEOUT; WAIT_TIMEOUT
// is seen too. The count of what went out is kept either way.
bool TimeOutError(DWORD error) {
  return error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT || error == WAIT_TIMEOUT;
}

// An event wait that fails while the device still answers is tried again, this many times in a
// row at most; some drivers end a wait for no reason of ours (usbser.sys on Windows 11 after a
// write, now and then or at every write), but one that fails every wait must not keep the
// watcher spinning. Failures with a write of the port between them are not in a row.
constexpr int kWaitRetries = 5;
constexpr DWORD kWaitRetryPauseMs = 50;

// Reads use an interval time-out: a read returns once this gap has passed after the last byte of
// a burst (or its buffer is full), or empty after the slice, and the device waits on its
// completion for as long as its caller asked. The documented "return at the first byte" mode
// (interval and multiplier MAXDWORD) is not used: Wine ends such a read only at its total
// time-out, which delayed every prompt by the whole slice. The first Read sets the mode; a port
// nobody reads from keeps the read time-outs of its settings.
constexpr DWORD kReadSliceMs = 1000;
constexpr DWORD kReadGapMs = 10;
// A read that completes empty at once (a driver that ignores the mode) is tried again after this
// pause, so it cannot spin.
constexpr DWORD kEmptyReadPauseMs = 10;

DeviceStatus FailedWith(DWORD error) {
  const int code = static_cast<int>(error);
  return GoneError(error) ? DeviceStatus::Gone(code) : DeviceStatus::Failed(code);
}
DeviceStatus LastFailure() { return FailedWith(GetLastError()); }

// The open port: closed through the driver that opened it, on every path.
struct PortHandleTraits : KernelHandleTraits {
  CommDriver* driver = nullptr;
  void Release(HANDLE handle) const noexcept { driver->CloseHandle(handle); }
};
using PortHandle = HandleOwner<PortHandleTraits>;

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
  PendingWrite(UniqueHandle doneEvent, const std::uint8_t* data, std::size_t size,
               std::optional<std::chrono::milliseconds> giveUpAfter)
      : done(std::move(doneEvent)), bytes(data, data + size), backstop(giveUpAfter) {
    overlapped.hEvent = done.Get();
  }
  OVERLAPPED overlapped{};
  UniqueHandle done;
  std::vector<std::uint8_t> bytes;
  // When the write is given up as overdue, taken from the time-outs it started with.
  std::optional<std::chrono::milliseconds> backstop;
  // Set under the device's writes mutex: the program aborted it (a purge, the device going).
  bool abortedHere = false;
  // Cancelled because it was still pending well past its time-out.
  bool overdue = false;
};

class Win32ComDevice final : public ComDevice {
 public:
  Win32ComDevice(CommDriver& driver, const Win32WaitTimings& timings, PortHandle port,
                 UniqueHandle waitDone, UniqueHandle stop, UniqueHandle readDone,
                 UniqueHandle stopReading)
      : driver_(driver),
        timings_(timings),
        waitDone_(std::move(waitDone)),
        stop_(std::move(stop)),
        readDone_(std::move(readDone)),
        stopReading_(std::move(stopReading)),
        port_(std::move(port)) {}

  ~Win32ComDevice() override {
    // The system writes into the OVERLAPPED record and reads the write buffer until the
    // operation has completed, so it is cancelled and waited for before anything is freed. The
    // event watcher and the reader have ended by now; only a write (abandoned by a nested close)
    // can be pending.
    CancelWait();
    CancelRead();
    AbortWrite();
    if (write_) {
      DWORD ignored = 0;
      driver_.GetOverlappedResult(port_.Get(), &write_->overlapped, &ignored, TRUE);
    }
  }

  DeviceStatus SetQueueSizes(std::uint32_t inputSize, std::uint32_t outputSize) override {
    return StatusOf(driver_.SetupComm(port_.Get(), inputSize, outputSize));
  }

  DeviceStatus SetLineState(const LineState& state) override {
    DCB dcb = ToDcb(state);
    return StatusOf(driver_.SetCommState(port_.Get(), &dcb));
  }

  DeviceStatus SetTimeouts(const CommTimeouts& t) override {
    std::lock_guard lock(timeoutsMutex_);
    COMMTIMEOUTS ct = SystemTimeouts(t);
    if (!driver_.SetCommTimeouts(port_.Get(), &ct)) return LastError();
    writeTimeouts_ = t;
    return DeviceStatus::Ok();
  }

  DeviceStatus SetEventMask(TComEvents events) override {
    const DWORD mask = WindowsEventMask(events);
    if (!driver_.SetCommMask(port_.Get(), mask)) return LastError();
    watchedMask_ = mask;
    return DeviceStatus::Ok();
  }

  // Once stopped, the wait looks once more, without waiting, for what the system reported
  // before the stop (an empty output queue after the last write, above all) and returns it with
  // Stopped.
  //
  // A wait that ends with an error nobody here asked for (a driver ending it with
  // ERROR_OPERATION_ABORTED, an unplugged adapter cancelling what is pending) asks the device
  // whether it is still there: if so, it waits again; if not, the device is gone and the port
  // closes itself.
  WaitOutcome WaitEvents(TComEvents& reported) override {
    reported = TComEvents{};
    unsigned long writesAtFailure = writesStarted_.load();
    for (int failures = 0;;) {
      const bool stopped = Stopped();
      DWORD failure = ERROR_SUCCESS;
      const WaitEnd end = WaitOnce(stopped, failure);
      if (stopped || Stopped()) {
        // A last look that failed so is tried again: the empty output queue may still be there.
        if (end == WaitEnd::Failed && !GoneError(failure) && ++failures <= kWaitRetries &&
            StillThere())
          continue;
        if (end == WaitEnd::Reported) reported = EventsFromWindowsMask(waitMask_);
        return WaitOutcome::Stopped;
      }
      if (end == WaitEnd::Reported) {
        reported = EventsFromWindowsMask(waitMask_);
        return WaitOutcome::Events;
      }
      if (GoneError(failure) || !StillThere()) return WaitOutcome::Gone;
      // The port wrote since the last failure: the driver had held a good wait until then, or
      // ends its waits at writes; either way this failure starts a new row.
      if (const unsigned long writes = writesStarted_.load(); writes != writesAtFailure) {
        failures = 0;
        writesAtFailure = writes;
      }
      if (++failures > kWaitRetries) {
        waitFailure_ = static_cast<int>(failure);
        return WaitOutcome::Failed;
      }
      // A moment's rest before the next try; a stop ends it, and the loop then looks once more.
      WaitForSingleObject(stop_.Get(), kWaitRetryPauseMs);
    }
  }

  void CancelWait() override { SetEvent(stop_.Get()); }

  int WaitFailureCode() const override { return waitFailure_; }

  // One overlapped ReadFile at a time, with its own completion event, waited for together with
  // the stop. A read ended by our own cancel (the stop, or the caller's wait ran out) keeps what
  // it had taken. One ended by nobody here (a purge, an adapter going) asks whether the device
  // is still there, as the event wait does.
  DeviceStatus Read(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait,
                    std::size_t& got) override {
    got = 0;
    if (capacity == 0 || ReadingStopped()) return DeviceStatus::Ok();
    if (DeviceStatus mode = SetReadMode(); !mode) return mode;
    const auto deadline =
        std::chrono::steady_clock::now() + std::max(wait, std::chrono::milliseconds(0));
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    for (int failures = 0;;) {
      if (ReadingStopped()) return DeviceStatus::Ok();
      ResetEvent(readDone_.Get());
      std::memset(&readOverlapped_, 0, sizeof readOverlapped_);
      readOverlapped_.hEvent = readDone_.Get();
      if (!driver_.ReadFile(port_.Get(), into, size, &readOverlapped_)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return FailedWith(error);
      }
      HANDLE both[2] = {readDone_.Get(), stopReading_.Get()};
      const DWORD which = WaitForMultipleObjects(2, both, FALSE, MsUntil(deadline));
      const bool cancelledHere = which != WAIT_OBJECT_0;
      if (cancelledHere) driver_.CancelIoEx(port_.Get(), &readOverlapped_);
      DWORD count = 0;
      const BOOL ok = driver_.GetOverlappedResult(port_.Get(), &readOverlapped_, &count, TRUE);
      const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
      if (count > 0) {
        got = std::min<std::size_t>(count, size);
        return DeviceStatus::Ok();
      }
      if (cancelledHere || MsUntil(deadline) == 0) return DeviceStatus::Ok();
      if (ok || TimeOutError(error)) {
        WaitForSingleObject(stopReading_.Get(), std::min(kEmptyReadPauseMs, MsUntil(deadline)));
        continue;
      }
      // Ended by nobody here: a purge (the read goes on) or an adapter going away.
      if (error == ERROR_OPERATION_ABORTED) {
        if (!StillThere()) return DeviceStatus::Gone(static_cast<int>(error));
        if (++failures > kWaitRetries) return DeviceStatus::Failed(static_cast<int>(error));
        continue;
      }
      return FailedWith(error);
    }
  }

  void CancelRead() override {
    readingStopped_.store(true);
    SetEvent(stopReading_.Get());
  }

  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override {
    if (size > MAXDWORD) return DeviceStatus::Failed(ERROR_INVALID_PARAMETER);
    // The port object starts no write while one is under way; were one started all the same,
    // the system would still be using the record and the buffer it would replace.
    if (WriteUnderWay()) return DeviceStatus::Failed(ERROR_BUSY);
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return LastFailure();
    // The write keeps its own copy of the bytes: the caller's may change once it has started.
    ++writesStarted_;
    auto write = std::make_unique<PendingWrite>(std::move(done), data, size, Backstop(size));
    PendingWrite& w = *write;
    {
      std::lock_guard lock(writeMutex_);
      write_ = std::move(write);
    }
    if (!driver_.WriteFile(port_.Get(), w.bytes.data(), static_cast<DWORD>(size), &w.overlapped)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        std::lock_guard lock(writeMutex_);
        write_.reset();
        return FailedWith(error);
      }
    }
    return DeviceStatus::Ok();
  }

  DeviceStatus FinishWrite(std::size_t& written) override {
    written = 0;
    PendingWrite* w = nullptr;
    {
      std::lock_guard lock(writeMutex_);
      if (!write_) return DeviceStatus::Ok();
      w = write_.get();
    }
    // A write held off can take 100 ms a byte and more: waited for in slices, so that the window
    // is not taken for hung.
    if (!WaitResponsive(driver_, w->done.Get(), w->backstop, timings_.slice)) {
      // Still pending well past its own time-out: the driver ignores write time-outs (network
      // COM ports have been seen to). Cancelled, it counts as timed out with what went out.
      {
        std::lock_guard lock(writeMutex_);
        w->overdue = true;
      }
      driver_.CancelIoEx(port_.Get(), &w->overlapped);
      WaitResponsive(driver_, w->done.Get(), std::nullopt, timings_.slice);
    }
    DWORD count = 0;
    const BOOL ok = driver_.GetOverlappedResult(port_.Get(), &w->overlapped, &count, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    bool abortedHere = false;
    bool overdue = false;
    const std::size_t size = w->bytes.size();
    {
      std::lock_guard lock(writeMutex_);
      abortedHere = w->abortedHere;
      overdue = w->overdue;
      write_.reset();
    }
    written = std::min<std::size_t>(count, size);
    outputLeftBehind_ = written < size;
    // A time-out is a short count in every driver's form; the unsent bytes are dropped.
    if (ok || TimeOutError(error)) return DeviceStatus::Ok();
    if (error == ERROR_OPERATION_ABORTED && overdue) return DeviceStatus::Ok();
    // Aborted, but not by us: an adapter being unplugged cancels what is pending first; a driver
    // may also give a write up on its own. Gone: the port closes itself. Still there: the write
    // stands as cut short where it was.
    if (error == ERROR_OPERATION_ABORTED && !abortedHere)
      return StillThere() ? DeviceStatus::Ok() : DeviceStatus::Gone(static_cast<int>(error));
    return FailedWith(error);
  }

  DeviceStatus Purge() override {
    // The input is never read, so it all goes. Output that a held-off, cut-short or pending write
    // left in the driver or in a USB adapter would otherwise go out at the next XON, even after
    // the close, right before the next transfer's first line. The bytes of a write that went out
    // whole may still sit in an adapter on their way to the line (the last 0x1A of a transfer,
    // above all): those are left to go, and then the output is not touched at all. PURGE_TXABORT
    // ends pending writes only, so without one it has nothing to do on a conforming driver, and
    // some flush their output on it all the same (Wine does: that dropped the closing 0x1A).
    DWORD flags = PURGE_RXABORT | PURGE_RXCLEAR;
    if (OutputLeftBehind()) flags |= PURGE_TXABORT | PURGE_TXCLEAR;
    // A device that is gone has no queues left to discard; refusing here would make the port
    // impossible to close.
    if (!driver_.PurgeComm(port_.Get(), flags) && !GoneError(GetLastError())) return LastError();
    // Not every implementation of the comm API ends a pending overlapped write at PURGE_TXABORT;
    // cancelling it by its record makes sure it ends, aborted, without touching the event wait.
    AbortWrite();
    return DeviceStatus::Ok();
  }

  DeviceStatus GetModemStatus(ModemLines& lines) override {
    DWORD status = 0;
    if (!driver_.GetCommModemStatus(port_.Get(), &status)) return LastFailure();
    lines.cts = (status & MS_CTS_ON) != 0;
    lines.dsr = (status & MS_DSR_ON) != 0;
    lines.ring = (status & MS_RING_ON) != 0;
    lines.rlsd = (status & MS_RLSD_ON) != 0;
    return DeviceStatus::Ok();
  }

  DeviceStatus ClearErrors() override {
    DWORD errors = 0;
    COMSTAT stat;
    return driver_.ClearCommError(port_.Get(), &errors, &stat) ? DeviceStatus::Ok() : LastFailure();
  }

 private:
  // Asks the device whether it is still there after an operation ended in a way nobody here
  // asked for.
  bool StillThere() { return ClearErrors().ok; }

  bool WriteUnderWay() {
    std::lock_guard lock(writeMutex_);
    return write_ != nullptr;
  }

  bool OutputLeftBehind() {
    if (WriteUnderWay()) return true;
    if (outputLeftBehind_) return true;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!driver_.ClearCommError(port_.Get(), &errors, &stat)) return true;
    return stat.fCtsHold || stat.fDsrHold || stat.fRlsdHold || stat.fXoffHold || stat.fXoffSent;
  }

  // When a write of this size is given up: well past its total time-out (twice it, and at least
  // the grace beyond it). None when the write has no time-out.
  std::optional<std::chrono::milliseconds> Backstop(std::size_t size) const {
    const unsigned long long total =
        static_cast<unsigned long long>(writeTimeouts_.WriteTotalTimeoutMultiplier) * size +
        writeTimeouts_.WriteTotalTimeoutConstant;
    if (total == 0) return std::nullopt;
    const auto timeOut =
        std::chrono::milliseconds(static_cast<long long>(std::min(total, 1ULL << 40)));
    return timeOut + std::max(timings_.writeGrace, timeOut);
  }

  bool Stopped() const { return WaitForSingleObject(stop_.Get(), 0) == WAIT_OBJECT_0; }
  bool ReadingStopped() const { return readingStopped_.load(); }

  static DWORD MsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
  }

  // What the system is handed: the write time-outs as set, the read time-outs as set until the
  // first Read, the reads' own interval mode from then on. Callers hold timeoutsMutex_.
  COMMTIMEOUTS SystemTimeouts(const CommTimeouts& t) const {
    if (readMode_)
      return COMMTIMEOUTS{kReadGapMs, 0, kReadSliceMs, t.WriteTotalTimeoutMultiplier,
                          t.WriteTotalTimeoutConstant};
    return COMMTIMEOUTS{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                        t.ReadTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier,
                        t.WriteTotalTimeoutConstant};
  }

  // Reader thread; a settings change on the user-interface thread may hand in new time-outs.
  DeviceStatus SetReadMode() {
    std::lock_guard lock(timeoutsMutex_);
    if (readMode_) return DeviceStatus::Ok();
    readMode_ = true;
    COMMTIMEOUTS ct = SystemTimeouts(writeTimeouts_);
    if (driver_.SetCommTimeouts(port_.Get(), &ct)) return DeviceStatus::Ok();
    const DeviceStatus failed = LastFailure();
    readMode_ = false;
    return failed;
  }

  enum class WaitEnd { Reported, Stopped, Failed };
  // One WaitCommEvent, until the system reports events (then in waitMask_) or the stop comes; at
  // once when dontWait. failure receives the system's code of a failed wait.
  WaitEnd WaitOnce(bool dontWait, DWORD& failure) {
    ResetEvent(waitDone_.Get());
    std::memset(&waitOverlapped_, 0, sizeof waitOverlapped_);
    waitOverlapped_.hEvent = waitDone_.Get();
    waitMask_ = 0;
    if (driver_.WaitCommEvent(port_.Get(), &waitMask_, &waitOverlapped_)) return WaitEnd::Reported;
    failure = GetLastError();
    if (failure != ERROR_IO_PENDING) return WaitEnd::Failed;
    // The completion first: of a report and a stop that are both there, the report came first.
    HANDLE both[2] = {waitDone_.Get(), stop_.Get()};
    const DWORD which =
        dontWait ? WAIT_OBJECT_0 + 1 : driver_.WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (which == WAIT_FAILED) failure = GetLastError();
    DWORD ignored = 0;
    if (which == WAIT_OBJECT_0) {
      if (driver_.GetOverlappedResult(port_.Get(), &waitOverlapped_, &ignored, FALSE))
        return WaitEnd::Reported;
      failure = GetLastError();
      return WaitEnd::Failed;
    }
    // The pending wait must end before its record is reused; it may have completed meanwhile,
    // with events reported before the stop. A new event mask ends it as documented (Wine ends it
    // no other way); the cancel as well.
    driver_.SetCommMask(port_.Get(), 0);
    driver_.CancelIoEx(port_.Get(), &waitOverlapped_);
    const bool completed =
        driver_.GetOverlappedResult(port_.Get(), &waitOverlapped_, &ignored, TRUE) != FALSE;
    if (which == WAIT_OBJECT_0 + 1) return completed ? WaitEnd::Reported : WaitEnd::Stopped;
    // Not a stop: the wait itself failed. The watched events are put back, or every later wait
    // would watch nothing.
    if (!driver_.SetCommMask(port_.Get(), watchedMask_)) failure = GetLastError();
    return completed ? WaitEnd::Reported : WaitEnd::Failed;
  }

  // Any thread: the watcher purges as it ends.
  void AbortWrite() {
    std::lock_guard lock(writeMutex_);
    if (!write_) return;
    write_->abortedHere = true;
    driver_.CancelIoEx(port_.Get(), &write_->overlapped);
  }

  CommDriver& driver_;
  const Win32WaitTimings timings_;
  // Members are destroyed in reverse order: the port is closed before its events.
  UniqueHandle waitDone_;
  UniqueHandle stop_;
  UniqueHandle readDone_;
  UniqueHandle stopReading_;  // set by CancelRead, never reset
  PortHandle port_;

  // Watcher thread only.
  OVERLAPPED waitOverlapped_{};
  DWORD waitMask_ = 0;
  DWORD watchedMask_ = 0;  // the events asked for: what a failed wait puts back
  // The system's code of the failure that ended the waits; read once the watcher has ended.
  int waitFailure_ = -1;
  // Writes started on this opening: failures of the event wait with one in between are not in a
  // row.
  std::atomic<unsigned long> writesStarted_{0};

  // Reader thread only.
  OVERLAPPED readOverlapped_{};
  std::atomic<bool> readingStopped_{false};

  // The time-outs as the settings gave them, and whether reads have set their own mode; written
  // by the writing thread and by the first Read.
  std::mutex timeoutsMutex_;
  CommTimeouts writeTimeouts_{};
  bool readMode_ = false;
  // The last write finished with bytes unsent; read by Purge, which the watcher may call.
  std::atomic<bool> outputLeftBehind_{false};

  // The one write under way: started and finished on the writing thread; cancelled by Purge,
  // which the watcher may call.
  std::mutex writeMutex_;
  std::unique_ptr<PendingWrite> write_;
};

class Win32DeviceLayer final : public ComDeviceLayer {
 public:
  Win32DeviceLayer(CommDriver& driver, const Win32WaitTimings& timings)
      : driver_(driver), timings_(timings) {}

  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    systemCode = 0;
    std::wstring path;
    if (!DevicePath(port, path)) {
      systemCode = static_cast<int>(GetLastError());
      return nullptr;
    }
    DWORD error = 0;
    const HANDLE opened = OpenPortResponsive(driver_, path, timings_, error);
    if (opened == INVALID_HANDLE_VALUE) {
      systemCode = static_cast<int>(error);
      return nullptr;
    }
    PortHandle handle(opened, PortHandleTraits{{}, &driver_});
    // Manual-reset events: the event wait's completion, reset before each wait, and the stop.
    UniqueHandle waitDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The same two for reads.
    UniqueHandle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle stopReading(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!waitDone || !stop || !readDone || !stopReading) {
      systemCode = static_cast<int>(GetLastError());
      return nullptr;
    }
    return std::make_unique<Win32ComDevice>(driver_, timings_, std::move(handle),
                                            std::move(waitDone), std::move(stop),
                                            std::move(readDone), std::move(stopReading));
  }

 private:
  CommDriver& driver_;
  const Win32WaitTimings timings_;
};

}  // namespace

std::unique_ptr<ComDeviceLayer> MakeWin32DeviceLayer(CommDriver& driver, Win32WaitTimings timings) {
  return std::make_unique<Win32DeviceLayer>(driver, timings);
}

ComDeviceLayer& PlatformDeviceLayer() {
  static Win32DeviceLayer layer(SystemCommDriver(), Win32WaitTimings{});
  return layer;
}

int AbortedOperationCode() { return ERROR_OPERATION_ABORTED; }
int BusyOperationCode() { return ERROR_BUSY; }
