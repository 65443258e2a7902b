// A program run to its end inside the guest (veskasend-cli), as a script would see it: exit
// status, what it printed, and how long it took.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ChildRun {
  int status = -1;        // the exit status, or 128 + the signal that ended it
  bool timedOut = false;  // still running at the limit: then killed
  std::string out, err;
  std::chrono::milliseconds elapsed{0};
};

// Runs program with args in the current directory; throws std::runtime_error when it cannot
// start.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit);
