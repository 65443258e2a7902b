/*
 * Blocked signals stay pending until read from the signalfd, whose readiness a socket notifier
 * turns into callbacks in the event loop. Blocking and reading share one signal set, so the two
 * cannot drift apart.
 */
#include "app/qt/end_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <utility>

namespace {

sigset_t EndSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void BlockEndSignals() {
  const sigset_t set = EndSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndSignals::EndSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  const sigset_t set = EndSignalSet();
  // Non-blocking, so the loop in Read ends once nothing is pending instead of stalling the thread.
  fd_.Reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_) return;  // the signals keep their default action
  notifier_ = new QSocketNotifier(fd_.Get(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
}

EndSignals::~EndSignals() {
  delete notifier_;  // before the descriptor it watches closes
}

void EndSignals::Read() {
  signalfd_siginfo info{};
  // One activation may stand for several signals, so it reads until none is left.
  while (::read(fd_.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    if (onSignal_) onSignal_(static_cast<int>(info.ssi_signo));
}
