// The port's event watcher: a thread of its own for each opening that waits for the device's line
// events and hands each set to the user-interface thread, blocking until that thread has handled
// it. Its start, stop and hand-over are one state, changed only by NextWatchState:
//
//   state     what it means                                  step (thread)        next state
//   --------  ---------------------------------------------  -------------------  ----------
//   Idle      no watcher thread                              Start (UI)           Watching
//   Watching  the watcher waits for the device               Offer (watcher)      Offered
//                                                            End (watcher)        Ended
//                                                            EndGone (watcher)    Gone
//                                                            EndFailed (watcher)  Gone
//   Offered   a set waits for the UI thread; watcher blocks  Take (UI)            Handling
//   Handling  the UI thread handles it; watcher blocks       Handled (UI)         Watching
//                                                            HandledEnd (UI)      Ending
//   Ending    told to end (a failed status query)            End (watcher)        Ended
//   Gone      ended: the device is gone, or its event waits  TakeGone (UI)        Ended
//             kept failing; the UI thread has not yet        Join (UI)            Idle
//             closed the port
//   Ended     the thread has ended                           Join (UI)            Idle
//
// Any other step leaves the state as it is: Take outside Offered takes nothing, so nested event
// processing never takes a second set while one is being handled.
//
// The UI thread handles a set when it processes its pending events (the waker posts a wake-up):
// it takes the set, lets the watcher go on (Handled) and only then tells the indicators, whose
// nested processing may take the next set or even close the port.
//
// Stop (from Close, on the UI thread) cancels the device's wait and, until the watcher has ended,
// handles every set it offers meanwhile: the watcher would otherwise wait for the UI thread while
// the UI thread waits for it. A stopped device returns what it registered before the stop; of
// that the watcher hands over only an empty output queue, once (the transmission lamp goes out
// after the last write of a transfer), then clears the event mask, discards both queues and
// ends. A device gone ends the watcher (EndGone) and wakes the UI thread, which closes the port
// when it takes the report; the watcher never touches the port itself. Event waits that keep
// failing on a device still there (EndFailed) end it the same way, and the port, closing, says so:
// an unplug would no longer be noticed, and nothing else would tell the user.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "serial/com_device.h"
#include "serial/com_values.h"

enum class WatchState { Idle, Watching, Offered, Handling, Ending, Gone, Ended };
enum class WatchStep {
  Start,
  Offer,
  Take,
  Handled,
  HandledEnd,
  End,
  EndGone,
  EndFailed,
  TakeGone,
  Join
};

// The state after `step`; the same state where the step does nothing.
WatchState NextWatchState(WatchState state, WatchStep step);

class EventWatcher {
 public:
  // The owner stops the watcher (Stop) before it goes.
  EventWatcher() = default;
  EventWatcher(const EventWatcher&) = delete;
  EventWatcher& operator=(const EventWatcher&) = delete;

  // Once SetWaker returns, the former waker is not running and will not be called again, so
  // its owner may go. A waker must therefore only post a wake-up, never wait for the UI thread.
  void SetWaker(std::function<void()> wake);

  // UI thread, when the port has opened: sets the device's event mask and starts watching. With
  // no events to watch, or a mask the device refuses, no watcher runs.
  void Start(ComDevice& device, TComEvents events);
  // UI thread: stops the watcher and returns once it has ended, calling handleOffered for each
  // set it offers meanwhile. Does nothing when no watcher runs (or a nested Stop ended it).
  void Stop(const std::function<void()>& handleOffered);

  // UI thread: takes the offered set, if any; the caller handles it and then calls Handled,
  // with endWatcher when the watcher is to end.
  std::optional<TComEvents> Take();
  void Handled(bool endWatcher = false);
  // UI thread: true once after the watcher ended on a device that is gone, or on event waits that
  // kept failing; then failure receives the device's code of that failure (0 for a device gone).
  bool TakeDeviceGone(int& failure);

 private:
  void Watch(ComDevice& device);
  // Watcher thread: offers a set and waits until it is handled; false when told to end.
  bool HandOver(TComEvents events);
  void Finish(WatchStep last, int failure = 0);
  // Applies a step under mutex_; true if it changed the state.
  bool Step(WatchStep step);
  // UI thread: waits for an offered set or the watcher's end; true for a set.
  bool WaitForOfferOrEnd();
  void Wake();

  std::mutex wakeMutex_;  // held while the waker runs and while it is replaced
  std::function<void()> wake_;

  std::mutex mutex_;
  std::condition_variable changed_;
  WatchState state_ = WatchState::Idle;
  TComEvents offered_;
  int failure_ =
      0;  // the device's code when its waits kept failing (EndFailed); -1 when it has none

  ComDevice* device_ = nullptr;  // UI thread: the device of the running watcher, for the stop
  std::thread thread_;
};
