// Other programs' hold on a tty in exclusive mode, made by child processes: a program killed
// mid-transfer, and one that holds the tty and is alive.
#pragma once

#include <sys/types.h>

// Leaves the tty at path as a program killed mid-transfer leaves it: a child process opens it,
// locks it and sets exclusive mode as the port does, and is killed with SIGKILL. False when the
// child could not do so.
bool LeaveExclusiveByAKilledProgram(const char* path);

// A child process that has the tty at path open in exclusive mode, without a lock (as a program
// that does not lock ports), until the object goes.
class LiveExclusiveHolder {
 public:
  explicit LiveExclusiveHolder(const char* path);
  ~LiveExclusiveHolder();
  LiveExclusiveHolder(const LiveExclusiveHolder&) = delete;
  LiveExclusiveHolder& operator=(const LiveExclusiveHolder&) = delete;
  bool Holding() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};
