// Figures for a transfer paced by the device: veskasend-cli run as a script would, against
// devices on the far end of pseudo-terminals.
//   device_pace_bench
// 1. 300 lines of 40 bytes at 115200 to the simulated slow machine (5 ms to store a line):
//    --wait-for '> ' against the machine's own storing time plus the nominal wire time, and
//    against the fixed pause at 115200 (1152 ms a line; measured on a few lines, scaled to 300).
// 2. The same 300 lines to Bywater BASIC: --wait-for its prompt against the fixed pause at 9600.
// 3. One line of 10 MB that the device echoes: the program's peak memory with --echo --reply
//    against a plain send of the same line.
// A pseudo-terminal carries bytes at once whatever the baud rate, so the wire time is the
// nominal one, computed. Printed, never asserted; not registered with ctest.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "pty_pair.h"
#include "simulated_device.h"
#include "working_directory.h"

namespace {

using namespace std::chrono_literals;

ChildFigures Cli(std::vector<std::string> args) {
  args.insert(args.begin(), VESKA_CLI_PROGRAM);
  return RunChild(args);
}

// Bits on the wire at 8N1: 10 a byte.
double WireSeconds(std::size_t bytes, double baud) {
  return static_cast<double>(bytes) * 10.0 / baud;
}

void SlowMachine() {
  std::printf(
      "1. %zu lines of %zu bytes at 115200 to the simulated machine (5 ms to store a line)\n",
      kLines, kWidth);
  { std::ofstream("VESKA.BAS", std::ios::binary) << InstallerText(kLines, kWidth); }
  PtyPair line;
  SimulatedDevice machine(line, {.storeTime = 5ms});
  const ChildFigures paced =
      Cli({"-q", "-p", line.SlavePath(), "-b", "115200", "--wait-for", "> "});
  machine.WaitForEnd(5s);
  const double storing = std::chrono::duration<double>(machine.StoringTime()).count();
  const double wire = WireSeconds(kWireBytes, 115200);
  std::printf(
      "  --wait-for '> ': wall %.3f s, exit status %d, lines stored %zu, characters dropped %zu\n",
      paced.wall, paced.status, machine.Stored().size(), machine.Dropped());
  std::printf("  the machine's storing time %.3f s + nominal wire time %.3f s = %.3f s\n", storing,
              wire, storing + wire);
  std::printf("  ratio --wait-for / (storing + wire): %.3f (goal <= 1.10); / storing alone: %.3f\n",
              paced.wall / (storing + wire), paced.wall / storing);

  constexpr std::size_t kFew = 5;
  { std::ofstream("VESKA.BAS", std::ios::binary) << InstallerText(kFew, kWidth); }
  PtyPair fixedLine;
  SimulatedDevice fixedMachine(fixedLine, {.storeTime = 5ms});
  const ChildFigures fixed = Cli({"-q", "-p", fixedLine.SlavePath(), "-b", "115200"});
  const double perLine = fixed.wall / kFew;
  std::printf(
      "  fixed pause at 115200 (1152 ms a line): %zu lines took %.3f s, %.4f s a line; for %zu lines "
      "%.1f s\n",
      kFew, fixed.wall, perLine, kLines, perLine * kLines);
  std::printf("  ratio fixed pause / --wait-for: %.1f\n", perLine * kLines / paced.wall);
}

void Basic() {
  std::printf("2. %zu lines of %zu bytes to Bywater BASIC\n", kLines, kWidth);
  { std::ofstream("VESKA.BAS", std::ios::binary) << InstallerText(kLines, kWidth); }
  double waited = 0;
  {
    PtyPair line;
    BasicDevice basic(line);
    basic.WaitForOutput(BasicDevice::kPrompt, 0, 10s);
    const ChildFigures r =
        Cli({"-q", "-p", line.SlavePath(), "-b", "9600", "--wait-for", BasicDevice::kPrompt});
    waited = r.wall;
    std::printf("  --wait-for 'bwBASIC: ' at 9600: wall %.3f s, exit status %d (%.2f ms a line)\n",
                r.wall, r.status, r.wall * 1000 / kLines);
  }
  PtyPair line;
  BasicDevice basic(line);
  basic.WaitForOutput(BasicDevice::kPrompt, 0, 10s);
  const ChildFigures r = Cli({"-q", "-p", line.SlavePath(), "-b", "9600"});
  std::printf("  fixed pause at 9600 (96 ms a line): wall %.3f s, exit status %d\n", r.wall,
              r.status);
  std::printf("  ratio fixed pause / --wait-for: %.1f\n", r.wall / waited);
}

void Flood() {
  std::printf("3. one line of 10 MB, echoed by the device, at 115200\n");
  { std::ofstream("VESKA.BAS", std::ios::binary) << std::string(10'000'000, 'A') << "\n20 END\n"; }
  {
    PtyPair line;
    line.StartRecording();
    const ChildFigures plain =
        Cli({"-q", "-p", line.SlavePath(), "-b", "115200", "--line-delay", "0"});
    std::printf("  plain send: wall %.3f s, exit status %d, peak memory %.1f MB\n", plain.wall,
                plain.status, plain.maxRssKiB / 1024.0);
  }
  PtyPair line;
  SimulatedDevice machine(line, {.storeTime = 0ms});
  const ChildFigures echoed =
      Cli({"-q", "-p", line.SlavePath(), "-b", "115200", "--echo", "--reply", "reply.txt",
           "--reply-after", "1", "--reply-timeout", "60000"});
  std::printf(
      "  --echo --reply reply.txt: wall %.3f s, exit status %d, peak memory %.1f MB, reply %.1f MB\n",
      echoed.wall, echoed.status, echoed.maxRssKiB / 1024.0,
      static_cast<double>(std::filesystem::file_size("reply.txt")) / 1e6);
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const WorkingDirectory scratch;
  SlowMachine();
  Basic();
  Flood();
  return 0;
}
