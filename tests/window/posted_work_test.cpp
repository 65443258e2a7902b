// The queue both front ends and the recording view hand work to the user-interface thread with.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "window/posted_work.h"

namespace {

TEST(PostedWork, RunsOnTheThreadThatAsksInTheOrderPosted) {
  PostedWork queue;
  int wakes = 0;
  queue.SetWake([&] {
    ++wakes;
    return true;
  });
  std::vector<std::thread::id> ranOn;
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      queue.Post([&, i] {
        ranOn.push_back(std::this_thread::get_id());
        order.push_back(i);
      });
  });
  poster.join();
  EXPECT_TRUE(order.empty()) << "nothing runs before this thread asks";
  EXPECT_EQ(wakes, 3);
  queue.RunAll();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const auto& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_FALSE(queue.RunOne()) << "each piece runs once";
}

TEST(PostedWork, WithoutAWakeOrWithAFailedOneThePieceIsDropped) {
  PostedWork queue;
  int ran = 0;
  queue.Post([&] { ++ran; });  // no wake yet
  bool wakeWorks = false;
  queue.SetWake([&] { return wakeWorks; });
  queue.Post([&] { ++ran; });  // the announcement failed
  wakeWorks = true;
  queue.Post([&] { ran += 10; });
  queue.Post([&] { ran += 100; });
  EXPECT_TRUE(queue.RunOne());
  queue.SetWake({});  // the window goes: what is still queued goes with it
  queue.Post([&] { ++ran; });
  queue.RunAll();
  EXPECT_EQ(ran, 10);
}

TEST(PostedWork, APieceThatProcessesEventsNestedTakesTheNextOneNeverItself) {
  PostedWork queue;
  queue.SetWake([] { return true; });
  std::string trace;
  queue.Post([&] {
    trace += "a(";
    queue.RunAll();  // a nested processing of pending events
    trace += ")";
  });
  queue.Post([&] { trace += "b"; });
  queue.RunAll();
  EXPECT_EQ(trace, "a(b)");
}

}  // namespace
