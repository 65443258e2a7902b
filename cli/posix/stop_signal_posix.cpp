#include <csignal>

#include "cli/stop_signal.h"

namespace {

// Set from the handler: a lock-free atomic is safe there, nothing else is done in it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopRequested.store(true, std::memory_order_relaxed); }

}  // namespace

const std::atomic<bool>& InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A wait in progress carries on (the write ends as it would), and the handler is taken once:
  // a second Ctrl-C, while a held write runs to its time-out, ends the program at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return stopRequested;
}
