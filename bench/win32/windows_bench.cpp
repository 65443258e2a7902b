// Prints the figures of the Windows program under the Windows (or Wine) it runs on:
//   first_paint_ms   start of the process to the end of the window's first paint, median of
//                    several runs, for veskasend's start-up and for a bare window of the same size,
//                    and their ratio; also for the bare window with the program's manifest, which
//                    shows what loading common controls 6 costs by itself;
//   lamp_change_us   one lamp change (repaint, then every pending message handled), median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/win32/message_boxes.h"
#include "app/win32/message_pump.h"
#include "app/win32/win32_main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::filesystem::path Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / name;
}

// Starts the probe and returns the milliseconds until it reports its first paint (-1: never).
double FirstPaintMs(const std::filesystem::path& probe, int run) {
  const std::wstring eventName = L"Local\\VeskaFirstPaint" +
                                 std::to_wstring(GetCurrentProcessId()) + L"_" +
                                 std::to_wstring(run);
  HANDLE painted = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  std::wstring commandLine = L"\"" + probe.wstring() + L"\" " + eventName;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const auto start = Clock::now();
  double ms = -1;
  if (CreateProcessW(probe.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                     nullptr, nullptr, &startup, &process)) {
    if (WaitForSingleObject(painted, 30000) == WAIT_OBJECT_0)
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(painted);
  return ms;
}

class NoBoxes : public MessageBoxes {
 public:
  void ShowError(HWND, const std::wstring&, const std::wstring&) override {}
  void ShowMessage(HWND, const std::wstring&, const std::wstring&) override {}
};

double LampChangeUs(int changes) {
  NoBoxes boxes;
  Win32MainWindow window("bench", boxes);
  ShowWindow(window.Handle(), SW_SHOWNORMAL);
  UpdateWindow(window.Handle());
  ProcessPendingMessages();
  std::vector<double> times;
  TComLed& lamp = window.Behaviour().ConnectionLamp();
  for (int i = 0; i < changes; ++i) {
    const auto start = Clock::now();
    lamp.ConnectionChanged(i % 2 == 0);
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return Median(times);
}

}  // namespace

int main() {
  const int runs = 15;
  const std::filesystem::path program = Beside(L"veska_first_paint_probe.exe");
  const std::filesystem::path bare = Beside(L"veska_bare_window_probe.exe");
  const std::filesystem::path bareWithManifest = Beside(L"veska_bare_window_manifest_probe.exe");
  const std::filesystem::path bareWithButtons = Beside(L"veska_bare_window_buttons_probe.exe");
  // Warm-up: the prefix and the file cache as a user's second start finds them.
  FirstPaintMs(program, -1);
  FirstPaintMs(bare, -2);
  FirstPaintMs(bareWithManifest, -3);
  FirstPaintMs(bareWithButtons, -4);
  std::vector<double> programMs, bareMs, manifestMs, buttonsMs;
  for (int run = 0; run < runs; ++run) {
    programMs.push_back(FirstPaintMs(program, 4 * run));
    bareMs.push_back(FirstPaintMs(bare, 4 * run + 1));
    manifestMs.push_back(FirstPaintMs(bareWithManifest, 4 * run + 2));
    buttonsMs.push_back(FirstPaintMs(bareWithButtons, 4 * run + 3));
  }
  if (std::count(programMs.begin(), programMs.end(), -1.0) ||
      std::count(bareMs.begin(), bareMs.end(), -1.0) ||
      std::count(manifestMs.begin(), manifestMs.end(), -1.0) ||
      std::count(buttonsMs.begin(), buttonsMs.end(), -1.0)) {
    std::printf("first paint: a probe never reported its first paint\n");
    return 1;
  }
  const double programMedian = Median(programMs);
  const double bareMedian = Median(bareMs);
  std::printf("first_paint_ms veskasend %.1f (median of %d)\n", programMedian, runs);
  std::printf("first_paint_ms bare_window %.1f (median of %d)\n", bareMedian, runs);
  std::printf("first_paint_ratio %.2f\n", programMedian / bareMedian);
  const double manifestMedian = Median(manifestMs);
  std::printf("first_paint_ms bare_window_with_manifest %.1f (median of %d)\n", manifestMedian,
              runs);
  std::printf("first_paint_ratio_to_bare_window_with_manifest %.2f\n",
              programMedian / manifestMedian);
  const double buttonsMedian = Median(buttonsMs);
  std::printf("first_paint_ms bare_window_with_three_buttons %.1f (median of %d)\n", buttonsMedian,
              runs);
  std::printf("first_paint_ratio_to_bare_window_with_three_buttons %.2f\n",
              programMedian / buttonsMedian);
  std::printf("lamp_change_us %.1f (median of 400 changes)\n", LampChangeUs(400));
  return 0;
}
