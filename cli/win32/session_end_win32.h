// How veskasend-cli on Windows takes the ends that do not wait for it: the console window closed,
// the user logging off, the system shutting down. Each stops the transfers as Ctrl-C does, and
// the call that announced it returns only once they have ended their lines and closed their
// ports (or the time Windows allows has nearly run out), since Windows ends the process as soon
// as it returns.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>

// The longest a console close, log-off or shutdown waits for the ports: Windows ends the process
// 5 s after its console was closed, and offers to end the programs a log-off waits for after 5 s.
inline constexpr std::chrono::milliseconds kSessionEndWait{4500};

class StopRequests {
 public:
  explicit StopRequests(std::chrono::milliseconds endWait = kSessionEndWait);
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // What the console control handler returns: Ctrl-C and Ctrl-Break ask for a stop and return
  // at once; CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT and CTRL_SHUTDOWN_EVENT ask for it and wait for
  // MarkSendsEnded (at most endWait). FALSE for any other event.
  BOOL OnConsoleEvent(DWORD event);
  // WM_ENDSESSION with the session ending: the same stop and wait.
  void OnSessionEnding();
  // Every transfer has returned and every port is closed.
  void MarkSendsEnded();
  // How many stops were asked for: the first ends the transfers at a line boundary, a second cuts
  // a write the device holds short.
  const std::atomic<int>& Flag() const { return stops_; }

 private:
  void StopAndWaitForTheEnd();

  std::chrono::milliseconds endWait_;
  std::atomic<int> stops_{0};
  HANDLE ended_;  // manual-reset, set by MarkSendsEnded
};

// The program's one set of stop requests, which the handlers serve.
StopRequests& ProcessStopRequests();

// The hidden top-level window that receives WM_QUERYENDSESSION and WM_ENDSESSION, on a thread of
// its own: a program that loads user32.dll, as this one does, is told of log-off and shutdown
// that way, not through its console handler. Its class name, for the tests that play the
// system's part.
inline constexpr wchar_t kSessionWindowClass[] = L"VeskaSendCliSession";
void StartSessionWindow();
