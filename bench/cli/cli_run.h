// What the command-line benchmarks share: the installer they send, the child run they time, what
// the devices got, and the lines they print for a run to many ports. Each runs in a
// WorkingDirectory of its own (tests/support).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pty_pair.h"

// `lines` lines "10 PRINT \"ABC...\"" of `width` bytes each, LF included.
std::string InstallerText(std::size_t lines, std::size_t width);

// Bytes on the wire for that installer: CR LF a line, then 0x1A.
constexpr std::size_t WireBytes(std::size_t lines, std::size_t width) {
  return lines * (width + 1) + 1;
}

// A finished child process as its parent measured it.
struct ChildFigures {
  double wall = 0;     // start to exit, in seconds
  double cpu = 0;      // the child's user + system time, in seconds
  long maxRssKiB = 0;  // its peak resident memory
  int status = -1;     // its exit status, or 128 + the signal that ended it
};

// A program started with its output to /dev/null. With `terminal`, stdin and stdout are that
// terminal instead (a file sender writes there and reads the device's answer there). The
// program is looked up on PATH unless the name holds a slash.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args, const std::string& terminal = {});
  ~ChildProcess();  // a child not waited for is killed and reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int signal) const;
  ChildFigures Wait();

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point start_;
};

// Runs the program to its end.
ChildFigures RunChild(const std::vector<std::string>& args, const std::string& terminal = {});

// The fewest bytes any of the devices received, each given up to `limit` to get `expected`.
std::size_t FewestBytes(const std::vector<std::unique_ptr<PtyPair>>& devices, std::size_t expected,
                        std::chrono::milliseconds limit);

// One run of the program to `ports` ports, each line followed by a pause of `pause` seconds:
// wall time, exit status, the fewest bytes any device got of `wireBytes`, the time beyond the
// pauses and the CPU per port per line. `device` names the far end in the report.
struct PortRunReport {
  const char* what;
  const char* device;
  std::size_t ports;
  std::size_t lines;
  double pause;
  std::size_t wireBytes;
  std::size_t fewestBytes;
};
void PrintPortRun(const PortRunReport& report, const ChildFigures& run);
