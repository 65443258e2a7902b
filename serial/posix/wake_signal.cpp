/*
 * Raise adds 1 to the eventfd's counter, which makes it readable; one read in Clear takes the
 * whole count and leaves 0.
 */
#include "serial/posix/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeSignal::Raise() {
  if (!fd_) return;
  const std::uint64_t one = 1;
  // Only EINTR is retried: EAGAIN means a full counter, which is readable already.
  while (::write(fd_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool WakeSignal::Clear() {
  if (!fd_) return false;
  bool raised = false;
  std::uint64_t count = 0;
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), &count, sizeof count);
    if (n > 0) raised = true;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return raised;
}
