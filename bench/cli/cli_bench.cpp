// Figures for veskasend-cli: the program itself, run as a script would, against pseudo-terminals
// whose far ends read as fast as they can.
//   cli_bench
// 300 lines of 40 bytes at 9600 (96 ms a line): one port alone, then 8 ports at once (ratio of
// wall times), CPU per port per line, and the same file through `ascii-xfr -s -e -l 96` as the
// one-port anchor; then the peak memory of a 32 MiB program sent to 1 port and to 32 ports.
// Printed, never asserted; not registered with ctest.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_run.h"
#include "pty_pair.h"
#include "working_directory.h"

namespace {

PortRun Cli(std::size_t ports) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::string> args{VESKA_CLI_PROGRAM, "-q"};
  for (std::size_t i = 0; i < ports; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    devices.back()->StartRecording();
    args.push_back("-p");
    args.push_back(devices.back()->SlavePath());
  }
  return RunToDevices(args, devices);
}

// Peak memory of a run with a large program: the program is read once and shared by all ports,
// so 32 ports should peak near 1 port. Each port gets its first line, then the run is stopped
// in its first pause.
ChildFigures PeakMemory(std::size_t ports, const std::string& file) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::string> args{VESKA_CLI_PROGRAM, "-q", "--line-delay", "60000", file};
  for (std::size_t i = 0; i < ports; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    devices.back()->StartRecording();
    args.push_back("-p");
    args.push_back(devices.back()->SlavePath());
  }
  ChildProcess child(args);
  for (const auto& d : devices) d->WaitForBytes(10, std::chrono::seconds(60));
  child.Signal(SIGINT);
  return child.Wait();
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const WorkingDirectory scratch;
  { std::ofstream("VESKA.BAS", std::ios::binary) << InstallerText(kLines, kWidth); }

  std::printf("veskasend-cli, %zu lines of %zu bytes at 9600 (96 ms a line)\n", kLines, kWidth);
  const PortRun one = Cli(1);
  PrintPortRun("1 port alone", "far end", 1, one);
  const PortRun eight = Cli(8);
  PrintPortRun("8 ports at once", "far end", 8, eight);
  std::printf("ratio of wall times, 8 ports / 1 port: %.4f (goal <= 1.01)\n",
              eight.child.wall / one.child.wall);

  PtyPair pty;
  pty.StartRecording();
  const ChildFigures anchor =
      RunChild({"ascii-xfr", "-s", "-e", "-l", "96", "VESKA.BAS"}, pty.SlavePath());
  pty.WaitForBytes(kWireBytes, std::chrono::seconds(5));
  if (anchor.status != 0) {
    std::printf("ascii-xfr failed (status %d)\n", anchor.status);
  } else {
    std::printf("ascii-xfr -s -e -l 96, same file, same kind of pseudo-terminal\n");
    std::printf("  wall %.3f s, %zu bytes at the far end, CPU %.3f s\n", anchor.wall,
                pty.Received().size(), anchor.cpu);
    std::printf("ratio of wall times, 1 port / ascii-xfr: %.4f\n", one.child.wall / anchor.wall);
  }

  // 32 MiB of 64-byte lines.
  {
    std::ofstream big("BIG.BAS", std::ios::binary);
    std::string line(63, 'A');
    line += '\n';
    for (std::size_t i = 0; i < (32u << 20) / line.size(); ++i) big << line;
  }
  const ChildFigures alone = PeakMemory(1, "BIG.BAS");
  const ChildFigures many = PeakMemory(32, "BIG.BAS");
  std::printf("peak memory with a 32 MiB program (read once, shared by the ports)\n");
  std::printf(
      "  1 port: %.1f MiB (exit status %d); 32 ports: %.1f MiB (exit status %d); ratio %.3f\n",
      static_cast<double>(alone.maxRssKiB) / 1024.0, alone.status,
      static_cast<double>(many.maxRssKiB) / 1024.0, many.status,
      static_cast<double>(many.maxRssKiB) / static_cast<double>(alone.maxRssKiB));
  return 0;
}
