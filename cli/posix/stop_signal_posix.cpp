#include <csignal>

#include "cli/stop_signal.h"

namespace {

// Counted from the handler: a lock-free atomic is safe there, nothing else is done in it.
std::atomic<int> stopSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopSignals.fetch_add(1, std::memory_order_relaxed); }

// A signal the program was started with ignored stays ignored: under nohup a hang-up, in the
// background of a script an interrupt, is not meant for it.
void StopOn(int signal) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A wait in progress carries on (the write ends as it would). The handler stays: every later
  // signal is counted too, and the ports are still closed and put back on the way out.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

const std::atomic<int>& InstallStopHandlers() {
  StopOn(SIGINT);
  StopOn(SIGTERM);
  // The terminal closed (a lost ssh session): stop as cleanly as on Ctrl-C.
  StopOn(SIGHUP);
  // A reader gone from a pipe: the write fails with EPIPE and is handled as any failed write of
  // standard output, instead of ending the program with the port unrestored.
  std::signal(SIGPIPE, SIG_IGN);
  return stopSignals;
}
