// A kernel object one thread can raise and another can wait for in poll/epoll together with
// the tty: an eventfd, owned here.
#pragma once

#include "serial/posix/file_descriptor.h"

class WakeSignal {
 public:
  WakeSignal();  // check Valid(): creation can fail when descriptors run out

  bool Valid() const { return static_cast<bool>(fd_); }
  // The descriptor that becomes readable once raised.
  int WaitFd() const { return fd_.Get(); }
  // Safe from any thread; raising twice before a Clear is the same as once.
  void Raise();
  // Makes the descriptor unreadable again; returns whether it had been raised.
  bool Clear();

 private:
  FileDescriptor fd_;
};
