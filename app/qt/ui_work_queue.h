// Work handed to the user-interface thread from any thread: a queue under a mutex, and an eventfd
// that wakes the event loop. The hand-over is plain C++ and a system call, so a thread checker
// sees the order of the two threads (the toolkit's own posting is hidden inside its library).
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

class UiWorkQueue : public QObject {
 public:
  explicit UiWorkQueue(QObject* parent = nullptr);
  ~UiWorkQueue() override;  // work still queued is dropped
  UiWorkQueue(const UiWorkQueue&) = delete;
  UiWorkQueue& operator=(const UiWorkQueue&) = delete;

  // Any thread; never waits for the user-interface thread. The work runs there the next time it
  // processes its events, nested processing included.
  void Post(std::function<void()> work);

 private:
  void RunPending();

  int wake_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
};
