#include <windows.h>

#include "cli/stop_signal.h"

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Runs on a thread the system starts for it; returning TRUE keeps the process alive so the
// ports finish their current write and close.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  stopRequested.store(true, std::memory_order_relaxed);
  return TRUE;
}

}  // namespace

const std::atomic<bool>& InstallStopHandlers() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  return stopRequested;
}
