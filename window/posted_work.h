// Work handed to the user-interface thread from any thread: queued under a mutex and announced
// by the front end's wake (an eventfd its event loop watches, a window message), then run on
// that thread one piece at a time. The one queue of both front ends and the window's tests.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

class PostedWork {
 public:
  // Announces one piece of work to the user-interface thread; must never wait for it. False:
  // the announcement could not be made, and the piece is dropped.
  using Wake = std::function<bool()>;

  // Posts are announced with wake from now on; without one (the start, or after SetWake({})
  // when the window goes) they are dropped, and so is the work still queued.
  void SetWake(Wake wake);
  // Any thread; never waits for the user-interface thread.
  void Post(std::function<void()> work);
  // User-interface thread: runs the oldest piece, if any; returns whether one ran.
  bool RunOne();
  // User-interface thread: runs pieces until none is left. A piece may process events in a
  // nested way and come back here: it takes the next piece, never one twice.
  void RunAll();

 private:
  std::mutex mutex_;
  Wake wake_;
  std::deque<std::function<void()>> work_;
};
