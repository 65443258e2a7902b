// The program to every port named, each on a thread of its own, with the progress display and
// the results at the end.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/stop_request.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/reply/device_pace.h"

struct SendOutput {
  std::ostream& out;              // results ("Done.", the table), -v lines
  std::ostream& err;              // progress lines, error messages
  bool progressTerminal = false;  // err takes the updating display
  ReplySink reply{};              // what the device says (--reply, one port only)
};

// Starts a port's thread; throws std::system_error when the system has none to give (a process
// limit). The platform's unless a test hands in another.
using ThreadStarter = std::function<std::jthread(std::function<void()>)>;
std::jthread StartThread(std::function<void()> body);

// Returns the worst outcome of all ports. Nothing is written after the message that says the
// ports stopped: by then every port is closed.
ExitStatus SendToAll(const CliSettings& settings, const InstallerWire& wire, StopRequest& stop,
                     SendOutput output, const ThreadStarter& startThread = StartThread);
