// The transfer's progress on the window's taskbar button. Where the shell offers no taskbar list,
// nothing is shown and nothing fails: the status line tells the same.
#pragma once

#include <cstddef>

#include "serial/win32/win32_api.h"
#include "window/transfer_progress.h"

struct ITaskbarList3;

class TaskbarProgress {
 public:
  TaskbarProgress() = default;
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // Normal: a bar at line of lines; Error: the bar in the error state; None: no bar. The taskbar
  // list is asked for at the first call, so that starting the program costs nothing for it.
  void Show(HWND window, TaskProgress state, std::size_t line, std::size_t lines);

  // Whether the shell took the last state; what that state was.
  bool Shown() const { return shown_; }
  TaskProgress State() const { return state_; }

 private:
  bool Connect();

  ITaskbarList3* list_ = nullptr;
  bool comStarted_ = false;
  bool tried_ = false;
  bool shown_ = false;
  TaskProgress state_ = TaskProgress::None;
};
