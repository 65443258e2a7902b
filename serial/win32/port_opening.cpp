#include "serial/win32/port_opening.h"

#include <memory>
#include <mutex>

#include "serial/win32/kernel_handle.h"
#include "serial/win32/responsive_wait.h"

namespace {

// Shared by the waiter and the opening thread; whichever is last frees it.
struct Opening {
  Opening(CommDriver& d, std::wstring p) : driver(d), path(std::move(p)) {}
  CommDriver& driver;
  const std::wstring path;
  KernelHandle done;  // manual-reset, set when the result is there
  std::mutex mutex;
  bool finished = false;
  bool givenUp = false;
  HANDLE result = INVALID_HANDLE_VALUE;
  DWORD error = 0;
};

DWORD WINAPI OpenOnItsOwnThread(void* parameter) {
  const std::unique_ptr<std::shared_ptr<Opening>> owned(
      static_cast<std::shared_ptr<Opening>*>(parameter));
  Opening& opening = **owned;
  HANDLE handle = opening.driver.OpenPort(opening.path.c_str());
  const bool failed = handle == INVALID_HANDLE_VALUE || handle == nullptr;
  const DWORD error = failed ? GetLastError() : 0;
  std::lock_guard lock(opening.mutex);
  if (opening.givenUp) {
    if (!failed) opening.driver.CloseHandle(handle);
    return 0;
  }
  opening.finished = true;
  opening.result = failed ? INVALID_HANDLE_VALUE : handle;
  opening.error = error;
  SetEvent(opening.done.Get());
  return 0;
}

}  // namespace

HANDLE OpenPortResponsive(CommDriver& driver, const std::wstring& path,
                          const Win32WaitTimings& timings, DWORD& error) {
  auto opening = std::make_shared<Opening>(driver, path);
  opening->done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!opening->done) {
    error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  auto parameter = std::make_unique<std::shared_ptr<Opening>>(opening);
  const KernelHandle thread(
      CreateThread(nullptr, 0, OpenOnItsOwnThread, parameter.get(), 0, nullptr));
  if (!thread) {
    error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  parameter.release();  // the thread owns it now
  const bool came = WaitResponsive(driver, opening->done.Get(), timings.openLimit, timings.slice);
  // Asks a driver that allows it to end the opening; one that does not is left to finish alone.
  if (!came) CancelSynchronousIo(thread.Get());
  std::lock_guard lock(opening->mutex);
  if (!opening->finished) {
    opening->givenUp = true;
    error = ERROR_SEM_TIMEOUT;
    return INVALID_HANDLE_VALUE;
  }
  error = opening->error;
  return opening->result;
}
