// The event watcher's states: every step that changes one, and that every other step in every
// state changes nothing.
#include <gtest/gtest.h>

#include "serial/event_watcher.h"

namespace {

using S = WatchState;
using E = WatchStep;

struct Transition {
  const char* name;
  S from;
  E step;
  S to;
};

const Transition kTransitions[] = {
    {"an opened port starts watching", S::Idle, E::Start, S::Watching},
    {"the watcher offers a set and blocks", S::Watching, E::Offer, S::Offered},
    {"the watcher ends on a stop", S::Watching, E::End, S::Ended},
    {"the watcher ends on a device that is gone", S::Watching, E::EndGone, S::Gone},
    {"the watcher ends on event waits that keep failing: the port closes too", S::Watching,
     E::EndFailed, S::Gone},
    {"the UI thread takes the offered set", S::Offered, E::Take, S::Handling},
    {"a handled set lets the watcher wait again", S::Handling, E::Handled, S::Watching},
    {"a set whose status query failed tells the watcher to end", S::Handling, E::HandledEnd,
     S::Ending},
    {"a watcher told to end ends", S::Ending, E::End, S::Ended},
    {"the UI thread takes the device-gone report", S::Gone, E::TakeGone, S::Ended},
    {"a stop joins a watcher whose gone report nobody took", S::Gone, E::Join, S::Idle},
    {"a stop joins the ended watcher", S::Ended, E::Join, S::Idle},
};

const S kStates[] = {S::Idle, S::Watching, S::Offered, S::Handling, S::Ending, S::Gone, S::Ended};
const E kSteps[] = {E::Start, E::Offer,   E::Take,      E::Handled,  E::HandledEnd,
                    E::End,   E::EndGone, E::EndFailed, E::TakeGone, E::Join};

const Transition* Listed(S from, E step) {
  for (const Transition& t : kTransitions)
    if (t.from == from && t.step == step) return &t;
  return nullptr;
}

TEST(WatchState, EachListedStepLeadsToItsState) {
  for (const Transition& t : kTransitions) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(NextWatchState(t.from, t.step), t.to);
  }
}

// Above all: Take outside Offered takes nothing (nested processing never takes a second set while
// one is handled, nor one twice), and the gone report is taken once.
TEST(WatchState, EveryOtherStepLeavesTheStateAsItIs) {
  for (S from : kStates)
    for (E step : kSteps) {
      if (Listed(from, step)) continue;
      EXPECT_EQ(NextWatchState(from, step), from)
          << "state " << static_cast<int>(from) << ", step " << static_cast<int>(step);
    }
}

}  // namespace
