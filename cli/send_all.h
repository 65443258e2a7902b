// The file to every port named, each on a thread of its own, with the progress display and the
// results at the end.
#pragma once

#include <atomic>
#include <ostream>
#include <string>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "transfer/device_pace.h"

struct SendOutput {
  std::ostream& out;  // results ("Done.", the table), -v lines
  std::ostream& err;  // progress lines, error messages
  bool progressTerminal = false;  // err takes the updating display
  ReplySink reply;                // what the device says (--reply, one port only)
};

// Returns the worst outcome of all ports. Nothing is written after the message that says the
// ports stopped: by then every port is closed.
ExitStatus SendToAll(const CliSettings& settings, const std::string& file, const std::atomic<bool>& stop,
                     SendOutput output);
