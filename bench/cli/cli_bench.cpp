// Figures for veskasend-cli: the program itself, run as a script would, against pseudo-terminals
// whose far ends read as fast as they can.
//   cli_bench
// 300 lines of 40 bytes at 9600 (96 ms a line): one port alone, then 8 ports at once (ratio of
// wall times), CPU per port per line, and the same file through `ascii-xfr -s -e -l 96` as the
// one-port anchor; then the peak memory of a 32 MiB program sent to 1 port and to 32 ports.
// Printed, never asserted; not registered with ctest.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLines = 300;
constexpr std::size_t kWidth = 40;  // bytes a line in the file, LF included

std::string Installer() {
  std::string file;
  for (std::size_t i = 0; i < kLines; ++i) {
    std::string line = std::to_string((i + 1) * 10) + " PRINT \"";
    while (line.size() < kWidth - 2) line += static_cast<char>('A' + (line.size() + i) % 26);
    file += line + "\"\n";
  }
  return file;
}

constexpr std::size_t kWireBytes = kLines * (kWidth + 1) + 1;  // CR LF a line, then 0x1A

struct Run {
  double wall = 0;  // start to exit
  double cpu = 0;   // the child's user + system time
  int status = -1;
  std::size_t slowestBytes = kWireBytes;  // the fewest bytes any far end got
};

double CpuOf(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs argv (stdout and stderr to /dev/null, stdin from `in` when given) and waits for it.
Run Spawn(const std::vector<std::string>& args, const std::string& in = {}) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Run run;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet < 0) _exit(127);
    if (!in.empty()) {
      // ascii-xfr writes the file to stdout and copies what stdin receives to stderr: both are
      // the pseudo-terminal, as under a terminal program.
      const int fd = ::open(in.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || dup2(fd, 0) < 0 || dup2(fd, 1) < 0) _exit(127);
    } else {
      dup2(quiet, 0);
      dup2(quiet, 1);
    }
    dup2(quiet, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = CpuOf(usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

Run Cli(std::size_t ports) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::string> args{VESKA_CLI_PROGRAM, "-q"};
  for (std::size_t i = 0; i < ports; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    devices.back()->StartRecording();
    args.push_back("-p");
    args.push_back(devices.back()->SlavePath());
  }
  Run run = Spawn(args);
  for (const auto& d : devices)
    run.slowestBytes =
        std::min(run.slowestBytes, d->WaitForBytes(kWireBytes, std::chrono::seconds(5)).size());
  return run;
}

// Peak memory of a run with a large program: the program is read once and shared by all ports,
// so 32 ports should peak near 1 port. Each port gets its first line, then the run is stopped
// in its first pause.
struct Memory {
  long peakKiB = 0;
  int status = -1;
};
Memory PeakMemory(std::size_t ports, const std::string& file) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::string> args{VESKA_CLI_PROGRAM, "-q", "--line-delay", "60000", file};
  for (std::size_t i = 0; i < ports; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    devices.back()->StartRecording();
    args.push_back("-p");
    args.push_back(devices.back()->SlavePath());
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet < 0) _exit(127);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  for (const auto& d : devices) d->WaitForBytes(10, std::chrono::seconds(60));
  kill(child, SIGINT);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

void Report(const char* what, std::size_t ports, const Run& r) {
  std::printf("%s\n", what);
  std::printf("  wall %.3f s, exit status %d, fewest bytes at a far end %zu of %zu\n", r.wall,
              r.status, r.slowestBytes, kWireBytes);
  std::printf("  time beyond the pauses: %.4f ms a line\n",
              (r.wall - 0.096 * kLines) * 1000.0 / kLines);
  std::printf("  CPU %.3f s = %.4f ms per port per line (program start included)\n", r.cpu,
              r.cpu * 1000.0 / static_cast<double>(ports * kLines));
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "veska-cli-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  { std::ofstream("VESKA.BAS", std::ios::binary) << Installer(); }

  std::printf("veskasend-cli, %zu lines of %zu bytes at 9600 (96 ms a line)\n", kLines, kWidth);
  const Run one = Cli(1);
  Report("1 port alone", 1, one);
  const Run eight = Cli(8);
  Report("8 ports at once", 8, eight);
  std::printf("ratio of wall times, 8 ports / 1 port: %.4f (goal <= 1.01)\n",
              eight.wall / one.wall);

  PtyPair pty;
  pty.StartRecording();
  const Run anchor = Spawn({"ascii-xfr", "-s", "-e", "-l", "96", "VESKA.BAS"}, pty.SlavePath());
  pty.WaitForBytes(kWireBytes, std::chrono::seconds(5));
  if (anchor.status != 0) {
    std::printf("ascii-xfr failed (status %d)\n", anchor.status);
  } else {
    std::printf("ascii-xfr -s -e -l 96, same file, same kind of pseudo-terminal\n");
    std::printf("  wall %.3f s, %zu bytes at the far end, CPU %.3f s\n", anchor.wall,
                pty.Received().size(), anchor.cpu);
    std::printf("ratio of wall times, 1 port / ascii-xfr: %.4f\n", one.wall / anchor.wall);
  }

  // 32 MiB of 64-byte lines.
  {
    std::ofstream big("BIG.BAS", std::ios::binary);
    std::string line(63, 'A');
    line += '\n';
    for (std::size_t i = 0; i < (32u << 20) / line.size(); ++i) big << line;
  }
  const Memory alone = PeakMemory(1, "BIG.BAS");
  const Memory many = PeakMemory(32, "BIG.BAS");
  std::printf("peak memory with a 32 MiB program (read once, shared by the ports)\n");
  std::printf(
      "  1 port: %.1f MiB (exit status %d); 32 ports: %.1f MiB (exit status %d); ratio %.3f\n",
      static_cast<double>(alone.peakKiB) / 1024.0, alone.status,
      static_cast<double>(many.peakKiB) / 1024.0, many.status,
      static_cast<double>(many.peakKiB) / static_cast<double>(alone.peakKiB));
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return 0;
}
