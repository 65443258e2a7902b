// Work handed to the user-interface thread from any thread: queued here and announced to the
// window with a private message; the window runs it when its thread handles that message.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "serial/win32/win32_api.h"

class UiWorkQueue {
 public:
  // The private message that announces one piece of work.
  static constexpr UINT kMessage = WM_APP + 1;

  // Posts go to this window from now on; nullptr: the window is gone, queued and later work is
  // dropped.
  void Target(HWND window);
  // Any thread; never waits for the user-interface thread.
  void Post(std::function<void()> work);
  // User-interface thread, on kMessage: runs the oldest piece of work, if any is left.
  void RunOne();

 private:
  std::mutex mutex_;
  HWND target_ = nullptr;
  std::deque<std::function<void()>> work_;
};
