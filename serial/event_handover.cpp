/*
 * Passes one set of events at a time from one thread to another through flags guarded by mutex_.
 * HandOver stores a set and blocks on changed_; the other thread gets it with Take and lets the
 * first go on with Handled. The waker has its own mutex, so it can be replaced while a set is
 * pending.
 */
#include "serial/event_handover.h"

#include <utility>

void EventHandover::SetWaker(std::function<void()> wake) {
  std::lock_guard lock(wakeMutex_);
  wake_ = std::move(wake);
}

void EventHandover::Reset() {
  std::lock_guard lock(mutex_);
  offered_.reset();
  taken_ = handled_ = endWatcher_ = ended_ = deviceGone_ = false;
}

void EventHandover::Wake() {
  std::lock_guard lock(wakeMutex_);
  if (wake_) wake_();
}

bool EventHandover::HandOver(TComEvents events) {
  {
    std::lock_guard lock(mutex_);
    offered_ = events;
    taken_ = handled_ = false;
  }
  changed_.notify_all();
  // mutex_ is free here, so the woken thread can take the set at once.
  Wake();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return handled_; });
  return !endWatcher_;
}

void EventHandover::ReportDeviceGone() {
  {
    std::lock_guard lock(mutex_);
    deviceGone_ = true;
  }
  Wake();
}

bool EventHandover::TakeDeviceGone() {
  std::lock_guard lock(mutex_);
  const bool gone = deviceGone_;
  deviceGone_ = false;
  return gone;
}

void EventHandover::MarkEnded() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

std::optional<TComEvents> EventHandover::Take() {
  std::lock_guard lock(mutex_);
  if (!offered_ || taken_) return std::nullopt;
  taken_ = true;
  return offered_;
}

void EventHandover::Handled(bool endWatcher) {
  {
    std::lock_guard lock(mutex_);
    offered_.reset();
    taken_ = false;
    handled_ = true;
    // Once true this stays true, so later HandOver calls return false too, until Reset.
    endWatcher_ = endWatcher_ || endWatcher;
  }
  changed_.notify_all();
}

bool EventHandover::WaitForSetOrEnd() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (offered_ && !taken_) || ended_; });
  return offered_ && !taken_;
}
