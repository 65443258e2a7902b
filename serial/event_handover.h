// Hands sets of line events from the event watcher thread to the user-interface thread and
// blocks the watcher until the set has been handled. Holds at most one set at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "serial/com_values.h"

class EventHandover {
 public:
  // Once SetWaker returns, the former waker is not running and will not be called again, so
  // its owner may go. A waker must therefore not wait for the user-interface thread.
  void SetWaker(std::function<void()> wake);

  // User-interface thread, when a watcher starts: forget what a former one left.
  void Reset();

  // Watcher thread: offers a set, wakes the user-interface thread and waits until the set has
  // been handled. Returns false when the handler asked the watcher to end.
  bool HandOver(TComEvents events);
  // Watcher thread: the device is gone. Wakes the user-interface thread, which then closes the
  // port; does not wait for that.
  void ReportDeviceGone();
  // Watcher thread, as its last act.
  void MarkEnded();

  // User-interface thread: takes the waiting set, if any; the caller handles it and then calls
  // Handled. While one set is being handled, no other is taken (nested event processing).
  std::optional<TComEvents> Take();
  void Handled(bool endWatcher = false);
  // User-interface thread: true once after the watcher reported the device gone.
  bool TakeDeviceGone();
  // User-interface thread: waits until a set is waiting or the watcher has ended; true if a set
  // is waiting.
  bool WaitForSetOrEnd();

 private:
  void Wake();

  std::mutex wakeMutex_;  // held while the waker runs and while it is replaced
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<TComEvents> offered_;
  bool taken_ = false;
  bool handled_ = false;
  bool endWatcher_ = false;
  bool ended_ = false;
  bool deviceGone_ = false;
};
