#include <windows.h>

#include <cstdlib>

#include "cli/stop_signal.h"
#include "cli/win32/session_end_win32.h"

StopRequests::StopRequests(std::chrono::milliseconds endWait)
    : endWait_(endWait), ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

StopRequests::~StopRequests() {
  if (ended_) CloseHandle(ended_);
}

BOOL StopRequests::OnConsoleEvent(DWORD event) {
  switch (event) {
    // Runs on a thread the system starts for it; returning TRUE keeps the process alive so the
    // ports finish their current write and close.
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      stops_.fetch_add(1, std::memory_order_relaxed);
      return TRUE;
    // The process ends when this returns, whatever it returns: not before the ports are closed.
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      StopAndWaitForTheEnd();
      return TRUE;
    default:
      return FALSE;
  }
}

void StopRequests::OnSessionEnding() { StopAndWaitForTheEnd(); }

void StopRequests::MarkSendsEnded() {
  if (ended_) SetEvent(ended_);
}

void StopRequests::StopAndWaitForTheEnd() {
  stops_.fetch_add(1, std::memory_order_relaxed);
  if (ended_) WaitForSingleObject(ended_, static_cast<DWORD>(endWait_.count()));
}

StopRequests& ProcessStopRequests() {
  // Never destroyed: a handler may still be waiting on it while the process exits.
  static StopRequests& requests = *new StopRequests;
  return requests;
}

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) { return ProcessStopRequests().OnConsoleEvent(event); }

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Nothing is stopped yet: another program may still cancel the log-off.
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) ProcessStopRequests().OnSessionEnding();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI RunSessionWindow(LPVOID) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW cls{};
  cls.lpfnWndProc = SessionWindowProc;
  cls.hInstance = instance;
  cls.lpszClassName = kSessionWindowClass;
  if (!RegisterClassW(&cls)) return 1;
  // Top-level and never shown: a message-only window is not told that the session ends.
  if (!CreateWindowExW(0, kSessionWindowClass, L"veskasend-cli", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                       nullptr, instance, nullptr))
    return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

void MarkProcessSendsEnded() { ProcessStopRequests().MarkSendsEnded(); }

}  // namespace

void StartSessionWindow() {
  // Lives as long as the process, which ends it.
  if (HANDLE thread = CreateThread(nullptr, 0, RunSessionWindow, nullptr, 0, nullptr))
    CloseHandle(thread);
}

const std::atomic<int>& InstallStopHandlers() {
  StopRequests& requests = ProcessStopRequests();
  // main returns once every port's transfer has returned and closed its port.
  std::atexit(MarkProcessSendsEnded);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  StartSessionWindow();
  return requests.Flag();
}
