#include "exclusive_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks a child that opens the tty (locked when lock is set), sets exclusive mode, says so on a
// pipe and waits to be killed. Only system calls in the child: the test process may have threads.
pid_t StartHolder(const char* path, bool lock) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    char done = 0;
    if (fd >= 0 && (!lock || flock(fd, LOCK_EX | LOCK_NB) == 0) && ioctl(fd, TIOCEXCL) == 0)
      done = 1;
    if (::write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  ::close(ready[1]);
  char done = 0;
  const bool holding = pid > 0 && ::read(ready[0], &done, 1) == 1 && done == 1;
  ::close(ready[0]);
  if (pid > 0 && !holding) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

}  // namespace

bool LeaveExclusiveByAKilledProgram(const char* path) {
  const pid_t pid = StartHolder(path, true);
  if (pid <= 0) return false;
  kill(pid, SIGKILL);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

LiveExclusiveHolder::LiveExclusiveHolder(const char* path) : pid_(StartHolder(path, false)) {}

LiveExclusiveHolder::~LiveExclusiveHolder() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}
