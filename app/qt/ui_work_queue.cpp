/*
 * Carries work across threads: Post queues an item, then writes to the eventfd, whose notifier
 * calls RunPending on this object's thread.
 */
#include "app/qt/ui_work_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>
#include <stdexcept>
#include <utility>

UiWorkQueue::UiWorkQueue(QObject* parent) : QObject(parent) {
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) throw std::runtime_error("eventfd failed");
  notifier_ = new QSocketNotifier(wake_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { RunPending(); });
}

UiWorkQueue::~UiWorkQueue() {
  delete notifier_;
  ::close(wake_);
}

void UiWorkQueue::Post(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

void UiWorkQueue::RunPending() {
  // Reading resets the counter before the queue is emptied: three posts can leave it at 3 and be
  // served by one wake, while a post after the read wakes the loop again.
  std::uint64_t count = 0;
  (void)!::read(wake_, &count, sizeof count);
  // One item at a time: a work item may process events in a nested way and come back here.
  for (;;) {
    std::function<void()> work;
    {
      const std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      work = std::move(pending_.front());
      pending_.pop_front();
    }
    // Run without the lock, so the item itself may call Post.
    work();
  }
}
