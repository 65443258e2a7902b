#include "window/posted_work.h"

#include <utility>

void PostedWork::SetWake(Wake wake) {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
    if (!wake_) dropped.swap(work_);
  }
  // Destroyed outside the lock: the work's captures are not this queue's business.
}

void PostedWork::Post(std::function<void()> work) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!wake_) return;
  work_.push_back(std::move(work));
  // Under the lock, so that a wake being taken away never meets an announcement in flight.
  if (!wake_()) work_.pop_back();
}

bool PostedWork::RunOne() {
  std::function<void()> work;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (work_.empty()) return false;
    work = std::move(work_.front());
    work_.pop_front();
  }
  work();
  return true;
}

void PostedWork::RunAll() {
  while (RunOne()) {
  }
}
