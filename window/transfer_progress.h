// What the window shows of a running transfer: the status line's text for the line being sent, and
// the state a platform's taskbar button may show.
#pragma once

#include <cstddef>
#include <string>

// "Sending line N of M": N the line being sent, counted from 1, of M lines.
std::string ProgressText(std::size_t line, std::size_t lines);

enum class TaskProgress {
  None,    // no transfer, or it has ended
  Normal,  // lines are being sent
  Error,   // the transfer failed; its error box is up
};
