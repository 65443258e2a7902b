// Watches another process's window as the system's hung-window check does (the check behind the
// greyed "Not Responding" window and its ghost): asks IsHungAppWindow every 100 ms for the given
// time and exits with the number of times the window was taken for hung (at most 250).
//
//   hung_window_probe <window handle, decimal> <milliseconds>
#include <windows.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 255;
  const HWND window =
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
  const ULONGLONG until = GetTickCount64() + std::strtoull(argv[2], nullptr, 10);
  int hung = 0;
  while (GetTickCount64() < until) {
    if (IsHungAppWindow(window) && hung < 250) ++hung;
    Sleep(100);
  }
  return hung;
}
