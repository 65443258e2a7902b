// The driver table the program uses: the system's own calls, passed through unchanged.
#include "serial/win32/comm_driver.h"

namespace {

// Holds no state. The leading :: matters in each call: without it the name would find the member
// itself, which would call itself or not compile.
class SystemDriver final : public CommDriver {
 public:
  HANDLE OpenPort(const wchar_t* path) override {
    // Share mode 0 makes a second open of the port fail while this handle is open.
    // FILE_FLAG_OVERLAPPED obliges reads and writes to pass an OVERLAPPED record.
    return ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  }
  BOOL CloseHandle(HANDLE port) override { return ::CloseHandle(port); }
  BOOL SetupComm(HANDLE port, DWORD in, DWORD out) override { return ::SetupComm(port, in, out); }
  BOOL SetCommState(HANDLE port, DCB* state) override { return ::SetCommState(port, state); }
  BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* t) override { return ::SetCommTimeouts(port, t); }
  BOOL SetCommMask(HANDLE port, DWORD mask) override { return ::SetCommMask(port, mask); }
  BOOL WaitCommEvent(HANDLE port, DWORD* mask, OVERLAPPED* o) override {
    return ::WaitCommEvent(port, mask, o);
  }
  BOOL WriteFile(HANDLE port, const void* data, DWORD size, OVERLAPPED* o) override {
    // No byte count is returned here, since the write may still be pending; GetOverlappedResult
    // gives it.
    return ::WriteFile(port, data, size, nullptr, o);
  }
  BOOL ReadFile(HANDLE port, void* into, DWORD size, OVERLAPPED* o) override {
    return ::ReadFile(port, into, size, nullptr, o);
  }
  BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* o, DWORD* count, BOOL wait) override {
    return ::GetOverlappedResult(port, o, count, wait);
  }
  BOOL CancelIoEx(HANDLE port, OVERLAPPED* o) override { return ::CancelIoEx(port, o); }
  BOOL PurgeComm(HANDLE port, DWORD flags) override { return ::PurgeComm(port, flags); }
  BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* s) override {
    return ::ClearCommError(port, errors, s);
  }
  BOOL GetCommModemStatus(HANDLE port, DWORD* status) override {
    return ::GetCommModemStatus(port, status);
  }
  DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all,
                               DWORD milliseconds) override {
    // With all FALSE the result names the lowest signalled index, so the order of the handles
    // decides which wins when two are set.
    return ::WaitForMultipleObjects(count, handles, all, milliseconds);
  }
  // PM_NOREMOVE: input stays queued for the moments the window takes it (the lamps' changes).
  void ShowThreadAlive() override {
    // Even without removing input, PeekMessageW delivers messages sent by other threads, so window
    // procedures can run inside this call.
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
};

}  // namespace

CommDriver& SystemCommDriver() {
  // Built at the first call and shared by all later ones.
  static SystemDriver driver;
  return driver;
}
