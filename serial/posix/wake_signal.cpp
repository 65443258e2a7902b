#include "serial/posix/wake_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#ifdef __linux__
#include <sys/eventfd.h>
#endif

WakeSignal::WakeSignal() {
#ifdef __linux__
  readFd_ = writeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#else
  int fds[2];
  if (pipe(fds) != 0) return;
  for (int fd : fds) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
#endif
}

WakeSignal::~WakeSignal() {
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0 && writeFd_ != readFd_) ::close(writeFd_);
}

void WakeSignal::Raise() {
  if (writeFd_ < 0) return;
#ifdef __linux__
  const std::uint64_t one = 1;
  while (::write(writeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
#else
  const char one = 1;
  // A full pipe is raised already (EAGAIN).
  while (::write(writeFd_, &one, 1) < 0 && errno == EINTR) {
  }
#endif
}

bool WakeSignal::Clear() {
  if (readFd_ < 0) return false;
  bool raised = false;
#ifdef __linux__
  std::uint64_t count = 0;
  for (;;) {
    const ssize_t n = ::read(readFd_, &count, sizeof count);
    if (n > 0) raised = true;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
#else
  char drain[64];
  for (;;) {
    const ssize_t n = ::read(readFd_, drain, sizeof drain);
    if (n > 0) {
      raised = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
#endif
  return raised;
}
