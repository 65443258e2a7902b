/*
 * Splits one long wait into short ones, measured against a single start time so that time spent in
 * ShowThreadAlive counts towards the limit.
 */
#include "serial/win32/responsive_wait.h"

#include <algorithm>

bool WaitResponsive(CommDriver& driver, HANDLE event,
                    std::optional<std::chrono::milliseconds> limit,
                    std::chrono::milliseconds slice) {
  const ULONGLONG start = GetTickCount64();
  // At least 1 ms, or a zero slice would spin.
  const ULONGLONG sliceMs = static_cast<ULONGLONG>(std::max<long long>(1, slice.count()));
  for (;;) {
    ULONGLONG wait = sliceMs;
    if (limit) {
      const ULONGLONG limitMs = static_cast<ULONGLONG>(std::max<long long>(0, limit->count()));
      const ULONGLONG elapsed = GetTickCount64() - start;
      // With limit 250 and slice 100 the waits are about 100, 100 and 50 ms; limit 0 still polls
      // the event once.
      wait = elapsed >= limitMs ? 0 : std::min(sliceMs, limitMs - elapsed);
    }
    const DWORD result = WaitForSingleObject(event, static_cast<DWORD>(wait));
    if (result != WAIT_TIMEOUT) return true;
    driver.ShowThreadAlive();
    if (limit &&
        GetTickCount64() - start >= static_cast<ULONGLONG>(std::max<long long>(0, limit->count())))
      return false;
  }
}
