// A serial driver played by the test, for the driver table of the Windows device layer: one
// device behind one port, which takes what the port writes onto its wire, can hold the port off
// with XOFF, and ends time-outs, line events and its own removal as a given real driver does.
// Overlapped calls complete as the system's do: through the record's event, with the result read
// by GetOverlappedResult; the events are real kernel objects, the rest is played here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/win32/comm_driver.h"

class ScriptedDriver final : public CommDriver {
 public:
  using Clock = std::chrono::steady_clock;

  // How a write that the device holds off ends at its time-out.
  enum class TimeOutForm {
    Success,      // serial.sys: success, with fewer bytes
    SemTimeout,   // usbser.sys: ERROR_SEM_TIMEOUT (121), with the count of what went out
    WaitTimeout,  // WAIT_TIMEOUT (258), with the count
    Never,        // a driver that ignores write time-outs: only a cancel ends it
  };
  // When the driver reports EV_TXEMPTY after a write.
  enum class TxEmpty {
    WhenSent,  // once the write's bytes are on the wire
    Early,     // as soon as the adapter has taken them (FTDI-like), sent or not
    Never,
  };

  struct Behaviour {
    TimeOutForm timeOut = TimeOutForm::Success;
    TxEmpty txEmpty = TxEmpty::WhenSent;
    // Bytes an adapter takes into its own buffer while the device holds it off; they go out at
    // the next XON unless a purge clears them (PURGE_TXCLEAR).
    std::size_t adapterBuffer = 0;
    // Every write's bytes wait in the adapter until Drain(), held off or not (a USB adapter a
    // little behind its driver).
    bool adapterLags = false;
    DWORD refuseLineStateWith = 0;
    // Every event wait fails at once with this code while the device still answers.
    DWORD failEveryWait = 0;
    // At every write the pending event wait ends with this code instead of reporting anything
    // (the output queue running empty included).
    DWORD failWaitAtEveryWrite = 0;
    std::chrono::milliseconds openTakes{0};
    // A driver that ignores read time-outs: every read with nothing queued completes at once,
    // empty.
    bool readsNeverWait = false;
  };

  ScriptedDriver();
  explicit ScriptedDriver(Behaviour behaviour);
  ScriptedDriver(const ScriptedDriver&) = delete;
  ScriptedDriver& operator=(const ScriptedDriver&) = delete;
  ~ScriptedDriver() override;

  // What the device does when the port's write number `write` (counted from 1 over the driver's
  // life) starts:
  void HoldOffDuringWrite(int write, std::size_t afterBytes);  // XOFF after that many bytes
  void FailWaitAfterWrite(int write, DWORD code);  // the pending event wait ends with code once
  // Removal while that write is pending (it is held): 0.3 s after it starts, the driver ends it
  // and the pending event wait with 995; every later call fails with laterCode.
  void UnplugDuringWrite(int write, DWORD laterCode);
  // Removal while the port idles: a pending event wait ends with 995, every later call fails
  // with laterCode, the port name opens nothing.
  void Unplug(DWORD laterCode);
  // The adapter is back under the same name; handles opened before stay dead.
  void Replug();
  void SetOpenTime(std::chrono::milliseconds takes);
  // The device sends XON: what the adapter holds goes out, and the line runs freely again.
  void Xon();
  // The adapter sends what it holds.
  void Drain();
  // The device sends bytes to the port: a pending read takes them, else they wait in the input
  // queue (reported as EV_RXCHAR).
  void DeviceSends(const std::string& bytes);
  // Opens block until ReleaseOpens.
  void BlockOpens();
  void ReleaseOpens();

  std::string Wire() const;               // every byte the device has received
  std::vector<DWORD> PurgeFlags() const;  // each PurgeComm's flags, in order
  int HandlesOpen() const;                // opened minus closed
  int HandlesClosed() const;
  int WaitsEnded() const;         // event waits completed or failed
  int ReadCalls() const;          // ReadFile calls
  COMMTIMEOUTS Timeouts() const;  // the last time-outs set
  // When the user-interface thread showed itself alive (ShowThreadAlive), in order.
  std::vector<Clock::time_point> AliveCalls() const;

  HANDLE OpenPort(const wchar_t* path) override;
  BOOL CloseHandle(HANDLE port) override;
  BOOL SetupComm(HANDLE port, DWORD inputSize, DWORD outputSize) override;
  BOOL SetCommState(HANDLE port, DCB* state) override;
  BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) override;
  BOOL SetCommMask(HANDLE port, DWORD mask) override;
  BOOL WaitCommEvent(HANDLE port, DWORD* mask, OVERLAPPED* overlapped) override;
  BOOL WriteFile(HANDLE port, const void* data, DWORD size, OVERLAPPED* overlapped) override;
  BOOL ReadFile(HANDLE port, void* into, DWORD size, OVERLAPPED* overlapped) override;
  BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* overlapped, DWORD* count, BOOL wait) override;
  BOOL CancelIoEx(HANDLE port, OVERLAPPED* overlapped) override;
  BOOL PurgeComm(HANDLE port, DWORD flags) override;
  BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) override;
  BOOL GetCommModemStatus(HANDLE port, DWORD* status) override;
  DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all,
                               DWORD milliseconds) override;
  void ShowThreadAlive() override;

 private:
  struct Operation {
    bool done = false;
    bool ok = false;
    DWORD error = 0;
    DWORD count = 0;
    bool isWait = false;
    DWORD* mask = nullptr;  // where a wait's events go when it completes
  };
  struct Action {
    enum class Kind { HoldOff, FailWait, Unplug } kind;
    std::size_t afterBytes = 0;
    DWORD code = 0;
  };

  // Callers hold mutex_.
  bool Refused(HANDLE port);  // true (last error set) once the device behind the handle is gone
  void Complete(OVERLAPPED* o, bool ok, DWORD error, DWORD count);
  void Raise(DWORD events);
  void EndPendingWait(bool ok, DWORD error, DWORD mask);
  void RemoveDevice(DWORD laterCode);
  void TakeBytes(const std::uint8_t* data, std::size_t size, std::size_t& taken);
  // Hands queued input to the pending read, if both are there.
  void FillPendingRead();
  void EndPendingRead(DWORD error);

  Behaviour behaviour_;
  mutable std::mutex mutex_;
  std::multimap<int, Action> actions_;
  std::map<OVERLAPPED*, Operation> operations_;
  OVERLAPPED* pendingWait_ = nullptr;
  OVERLAPPED* pendingWrite_ = nullptr;  // a write the driver never ends by itself
  OVERLAPPED* pendingRead_ = nullptr;   // a read waiting for its first byte
  std::uint8_t* readInto_ = nullptr;
  DWORD readSize_ = 0;
  std::string input_;
  int reads_ = 0;
  COMMTIMEOUTS timeouts_{};
  DWORD mask_ = 0;
  DWORD unreported_ = 0;  // events that came while no wait was pending: Windows keeps them
  DWORD failNextWait_ = 0;
  std::string wire_;
  std::string adapter_;
  bool held_ = false;
  bool gone_ = false;
  DWORD goneCode_ = 0;
  int writes_ = 0;
  int handles_ = 0;
  int closed_ = 0;
  std::uintptr_t plugged_ = 0x5EED;  // the handle of the device plugged in now
  int waitsEnded_ = 0;
  std::vector<DWORD> purges_;
  std::vector<Clock::time_point> alive_;
  HANDLE openGate_ = nullptr;  // manual-reset; unset while opens are blocked
  std::thread remover_;        // unplugs the device during a write
};
