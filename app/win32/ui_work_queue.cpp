#include "app/win32/ui_work_queue.h"

#include <utility>

void UiWorkQueue::Target(HWND window) {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    target_ = window;
    if (!window) dropped.swap(work_);
  }
  // Destroyed outside the lock: the work's captures are not this queue's business.
}

void UiWorkQueue::Post(std::function<void()> work) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!target_) return;
  work_.push_back(std::move(work));
  // PostMessage only queues: it never waits for the window's thread.
  if (!PostMessageW(target_, kMessage, 0, 0)) work_.pop_back();
}

void UiWorkQueue::RunOne() {
  std::function<void()> work;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (work_.empty()) return;
    work = std::move(work_.front());
    work_.pop_front();
  }
  work();
}
