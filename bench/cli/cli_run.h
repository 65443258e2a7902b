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

// The installer the benchmarks send: 300 lines of 40 bytes, each followed at 9600 baud by the
// program's pause of 96 ms.
inline constexpr std::size_t kLines = 300;
inline constexpr std::size_t kWidth = 40;
inline constexpr std::size_t kWireBytes = WireBytes(kLines, kWidth);
inline constexpr double kPauseAt9600 = 0.096;  // seconds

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

// One run of the program (args) at 9600 baud to recording devices: how it ran, and the fewest
// bytes of the installer any device got (each is given 5 s after the program's end).
struct PortRun {
  ChildFigures child;
  std::size_t fewestBytes = 0;
};
PortRun RunToDevices(const std::vector<std::string>& args,
                     const std::vector<std::unique_ptr<PtyPair>>& devices);

// Prints the run to `ports` ports: wall time, exit status, the fewest bytes at a `device` (what
// the far end is called), the time beyond the pauses and the CPU per port per line.
void PrintPortRun(const char* what, const char* device, std::size_t ports, const PortRun& run);
