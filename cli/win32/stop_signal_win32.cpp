#include <windows.h>

#include "cli/stop_signal.h"

namespace {

std::atomic<int> stopSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs on a thread the system starts for it; returning TRUE keeps the process alive so the
// ports finish their current write and close.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  stopSignals.fetch_add(1, std::memory_order_relaxed);
  return TRUE;
}

}  // namespace

const std::atomic<int>& InstallStopHandlers() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  return stopSignals;
}
