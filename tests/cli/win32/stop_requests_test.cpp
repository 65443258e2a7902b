// The stop requests of veskasend-cli on Windows, called as the system calls them: a console close,
// log-off or shutdown sets the stop and holds the system's call until the ports are closed (the
// process ends as soon as it returns), within the time Windows allows; Ctrl-C returns at once.
// Wine cannot close a console or end a session, so the events are played here.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "cli/win32/session_end_win32.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct EventCase {
  const char* name;
  DWORD event;
  BOOL handled;
  bool waitsForTheEnd;
};

const EventCase kEvents[] = {
    {"Ctrl-C", CTRL_C_EVENT, TRUE, false},
    {"Ctrl-Break", CTRL_BREAK_EVENT, TRUE, false},
    {"the console window closed", CTRL_CLOSE_EVENT, TRUE, true},
    {"log-off", CTRL_LOGOFF_EVENT, TRUE, true},
    {"shutdown", CTRL_SHUTDOWN_EVENT, TRUE, true},
};

bool FlagSetWithin(const std::atomic<int>& flag, milliseconds limit) {
  const auto start = Clock::now();
  while (flag.load() == 0 && Clock::now() - start < limit)
    std::this_thread::sleep_for(milliseconds(5));
  return flag.load() > 0;
}

TEST(CliStopRequests, EachConsoleEventStopsAndTheEndingOnesWaitForThePorts) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.name);
    StopRequests requests;
    std::future<BOOL> handler =
        std::async(std::launch::async, [&] { return requests.OnConsoleEvent(c.event); });
    EXPECT_TRUE(FlagSetWithin(requests.Flag(), milliseconds(2000)));
    if (c.waitsForTheEnd) {
      // Still held while the transfers end their lines.
      EXPECT_EQ(handler.wait_for(milliseconds(300)), std::future_status::timeout);
      requests.MarkSendsEnded();
    }
    ASSERT_EQ(handler.wait_for(milliseconds(2000)), std::future_status::ready);
    EXPECT_EQ(handler.get(), c.handled);
  }
}

TEST(CliStopRequests, SessionEndWaitsForThePortsToo) {
  StopRequests requests;
  std::future<void> handler = std::async(std::launch::async, [&] { requests.OnSessionEnding(); });
  EXPECT_TRUE(FlagSetWithin(requests.Flag(), milliseconds(2000)));
  EXPECT_EQ(handler.wait_for(milliseconds(300)), std::future_status::timeout);
  requests.MarkSendsEnded();
  EXPECT_EQ(handler.wait_for(milliseconds(2000)), std::future_status::ready);
}

// Ports that do not close in time do not keep the system waiting past what it allows: the call
// returns by the limit (here 1 s, 4.5 s in the program).
TEST(CliStopRequests, TheWaitEndsAtItsLimit) {
  EXPECT_LT(kSessionEndWait, milliseconds(5000));
  StopRequests requests(milliseconds(1000));
  const auto start = Clock::now();
  EXPECT_EQ(requests.OnConsoleEvent(CTRL_CLOSE_EVENT), TRUE);
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 4000);
  EXPECT_GT(requests.Flag().load(), 0);
}

TEST(CliStopRequests, OtherEventsAreLeftToTheNextHandler) {
  StopRequests requests;
  EXPECT_EQ(requests.OnConsoleEvent(7), FALSE);
  EXPECT_EQ(requests.Flag().load(), 0);
}

}  // namespace
