#include "serial/event_watcher.h"

#include <utility>

WatchState NextWatchState(WatchState state, WatchStep step) {
  using S = WatchState;
  using E = WatchStep;
  switch (state) {
    case S::Idle:
      if (step == E::Start) return S::Watching;
      break;
    case S::Watching:
      if (step == E::Offer) return S::Offered;
      if (step == E::End) return S::Ended;
      if (step == E::EndGone || step == E::EndFailed) return S::Gone;
      break;
    case S::Offered:
      if (step == E::Take) return S::Handling;
      break;
    case S::Handling:
      if (step == E::Handled) return S::Watching;
      if (step == E::HandledEnd) return S::Ending;
      break;
    case S::Ending:
      if (step == E::End) return S::Ended;
      break;
    case S::Gone:
      if (step == E::TakeGone) return S::Ended;
      if (step == E::Join) return S::Idle;
      break;
    case S::Ended:
      if (step == E::Join) return S::Idle;
      break;
  }
  return state;
}

void EventWatcher::SetWaker(std::function<void()> wake) {
  std::lock_guard lock(wakeMutex_);
  wake_ = std::move(wake);
}

void EventWatcher::Wake() {
  std::lock_guard lock(wakeMutex_);
  if (wake_) wake_();
}

bool EventWatcher::Step(WatchStep step) {
  const WatchState next = NextWatchState(state_, step);
  if (next == state_) return false;
  state_ = next;
  return true;
}

void EventWatcher::Start(ComDevice& device, TComEvents events) {
  if (events.Empty()) return;
  if (DeviceStatus s = device.SetEventMask(events); !s) return;
  {
    std::lock_guard lock(mutex_);
    Step(WatchStep::Start);
  }
  device_ = &device;
  thread_ = std::thread([this, &device] { Watch(device); });
}

void EventWatcher::Watch(ComDevice& device) {
  WaitOutcome outcome = WaitOutcome::Events;
  for (;;) {
    TComEvents reported;
    outcome = device.WaitEvents(reported);
    if (outcome == WaitOutcome::Events) {
      if (reported.Empty() || HandOver(reported)) continue;
      break;  // the handler told us to end
    }
    if (outcome == WaitOutcome::Stopped) {
      // The output queue may have run empty right before the stop, after the last write: still
      // handed over, once, so that the transmission lamp goes out before the device closes.
      const TComEvents last = reported & TComEvents{evTxEmpty};
      if (!last.Empty()) HandOver(last);
    }
    break;
  }
  // Only a stop discards the queues: a watcher that ends on its own (device gone, failed status
  // query) must not abort a write the user-interface thread may have pending right now.
  if (outcome == WaitOutcome::Stopped) {
    device.SetEventMask(TComEvents{});
    device.Purge();
  }
  if (outcome == WaitOutcome::Gone)
    Finish(WatchStep::EndGone);
  else if (outcome == WaitOutcome::Failed)
    Finish(WatchStep::EndFailed, device.WaitFailureCode());
  else
    Finish(WatchStep::End);
}

bool EventWatcher::HandOver(TComEvents events) {
  {
    std::lock_guard lock(mutex_);
    offered_ = events;
    Step(WatchStep::Offer);
  }
  changed_.notify_all();
  Wake();
  std::unique_lock lock(mutex_);
  changed_.wait(lock,
                [this] { return state_ != WatchState::Offered && state_ != WatchState::Handling; });
  return state_ == WatchState::Watching;
}

void EventWatcher::Finish(WatchStep last, int failure) {
  {
    std::lock_guard lock(mutex_);
    if (Step(last)) failure_ = failure;
  }
  changed_.notify_all();
  // The user-interface thread closes the port; nothing of it is touched here.
  if (last == WatchStep::EndGone || last == WatchStep::EndFailed) Wake();
}

std::optional<TComEvents> EventWatcher::Take() {
  std::lock_guard lock(mutex_);
  if (!Step(WatchStep::Take)) return std::nullopt;
  return offered_;
}

void EventWatcher::Handled(bool endWatcher) {
  {
    std::lock_guard lock(mutex_);
    Step(endWatcher ? WatchStep::HandledEnd : WatchStep::Handled);
  }
  changed_.notify_all();
}

bool EventWatcher::TakeDeviceGone(int& failure) {
  std::lock_guard lock(mutex_);
  if (!Step(WatchStep::TakeGone)) return false;
  failure = failure_;
  failure_ = 0;
  return true;
}

bool EventWatcher::WaitForOfferOrEnd() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] {
    return state_ == WatchState::Offered || state_ == WatchState::Gone ||
           state_ == WatchState::Ended || state_ == WatchState::Idle;
  });
  return state_ == WatchState::Offered;
}

void EventWatcher::Stop(const std::function<void()>& handleOffered) {
  if (!thread_.joinable()) return;
  device_->CancelWait();
  while (WaitForOfferOrEnd()) handleOffered();
  // A set handled above may have closed the port, and stopped the watcher, in a nested way.
  if (!thread_.joinable()) return;
  thread_.join();
  device_ = nullptr;
  std::lock_guard lock(mutex_);
  Step(WatchStep::Join);
}
