// A kernel object one thread can raise and another can wait for in poll/epoll together with
// the tty: an eventfd on Linux, a pipe elsewhere. Owns its descriptors.
#pragma once

class WakeSignal {
 public:
  WakeSignal();  // check Valid(): creation can fail when descriptors run out
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  bool Valid() const { return readFd_ >= 0; }
  // The descriptor that becomes readable once raised.
  int WaitFd() const { return readFd_; }
  // Safe from any thread; raising twice before a Clear is the same as once.
  void Raise();
  // Makes the descriptor unreadable again; returns whether it had been raised.
  bool Clear();

 private:
  int readFd_ = -1;
  int writeFd_ = -1;  // the same as readFd_ for an eventfd
};
