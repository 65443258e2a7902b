#include <csignal>

#include "cli/stop_signal.h"

namespace {

// Set from the handler: a lock-free atomic is safe there, nothing else is done in it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopRequested.store(true, std::memory_order_relaxed); }

// A signal the program was started with ignored stays ignored: under nohup a hang-up, in the
// background of a script an interrupt, is not meant for it.
void StopOn(int signal) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A wait in progress carries on (the write ends as it would), and the handler is taken once:
  // a second signal, while a held write runs to its time-out, ends the program at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(signal, &action, nullptr);
}

}  // namespace

const std::atomic<bool>& InstallStopHandlers() {
  StopOn(SIGINT);
  StopOn(SIGTERM);
  // The terminal closed (a lost ssh session): stop as cleanly as on Ctrl-C.
  StopOn(SIGHUP);
  return stopRequested;
}
