// The calls the Windows device layer makes into the system's comm API, in one narrow table.
// The program uses kernel32's own; the tests hand in scripted drivers that behave as real ones do
// (a time-out reported as success with fewer bytes, as ERROR_SEM_TIMEOUT, a wait that ends with
// ERROR_OPERATION_ABORTED, a device that goes away, ...), which Wine on a pseudo-terminal cannot.
// Each call takes and returns what its kernel32 namesake does and sets the thread's last error.
#pragma once

#include "serial/win32/win32_api.h"

class CommDriver {
 public:
  virtual ~CommDriver() = default;

  // CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
  // FILE_FLAG_OVERLAPPED, nullptr). May take long (Bluetooth links connect here); it is called
  // on a thread of its own.
  virtual HANDLE OpenPort(const wchar_t* path) = 0;
  virtual BOOL CloseHandle(HANDLE port) = 0;

  virtual BOOL SetupComm(HANDLE port, DWORD inputSize, DWORD outputSize) = 0;
  virtual BOOL SetCommState(HANDLE port, DCB* state) = 0;
  virtual BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) = 0;
  virtual BOOL SetCommMask(HANDLE port, DWORD mask) = 0;
  virtual BOOL WaitCommEvent(HANDLE port, DWORD* mask, OVERLAPPED* overlapped) = 0;
  virtual BOOL WriteFile(HANDLE port, const void* data, DWORD size, OVERLAPPED* overlapped) = 0;
  virtual BOOL ReadFile(HANDLE port, void* into, DWORD size, OVERLAPPED* overlapped) = 0;
  virtual BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* overlapped, DWORD* count,
                                   BOOL wait) = 0;
  virtual BOOL CancelIoEx(HANDLE port, OVERLAPPED* overlapped) = 0;
  virtual BOOL PurgeComm(HANDLE port, DWORD flags) = 0;
  virtual BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) = 0;
  virtual BOOL GetCommModemStatus(HANDLE port, DWORD* status) = 0;
  // The event watcher's wait for its two events (the wait's completion and the stop).
  virtual DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all,
                                       DWORD milliseconds) = 0;

  // Called between the slices of a long wait on the user-interface thread: lets the system see
  // that the thread still looks at its queue, so it does not mark the window as hung, without
  // taking any input out of the queue.
  virtual void ShowThreadAlive() = 0;
};

// kernel32's comm API (and user32's PeekMessageW for ShowThreadAlive).
CommDriver& SystemCommDriver();
