// Figures for remote ports: veskasend-cli run as a script would, to devices behind ser2net on
// loopback (pseudo-terminals whose far ends read as fast as they can).
//   remote_bench
// 300 lines of 40 bytes at 9600 (96 ms a line): one remote port alone, then 32 remote ports on
// 4 ser2net instances at once (ratio of wall times), CPU per port per line, and pyserial's RFC
// 2217 client sending the same file through the same server with the same pauses (write a line,
// flush, sleep) as the one-port anchor. Printed, never asserted; not registered with ctest.
#include <fcntl.h>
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
#include "remote_servers.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLines = 300;
constexpr std::size_t kWidth = 40;  // bytes a line in the file, LF included
constexpr std::size_t kWireBytes = kLines * (kWidth + 1) + 1;  // CR LF a line, then 0x1A

std::string Installer() {
  std::string file;
  for (std::size_t i = 0; i < kLines; ++i) {
    std::string line = std::to_string((i + 1) * 10) + " PRINT \"";
    while (line.size() < kWidth - 2) line += static_cast<char>('A' + (line.size() + i) % 26);
    file += line + "\"\n";
  }
  return file;
}

struct Run {
  double wall = 0;
  double cpu = 0;  // the child's user + system time
  int status = -1;
  std::size_t fewestBytes = kWireBytes;
};

Run Spawn(const std::vector<std::string>& args) {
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
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// `ports` devices behind `servers` ser2net instances, one run of the program to all of them.
Run Cli(std::size_t servers, std::size_t perServer) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::unique_ptr<Ser2netServer>> running;
  std::vector<std::string> args{VESKA_CLI_PROGRAM, "-q"};
  for (std::size_t s = 0; s < servers; ++s) {
    std::vector<std::string> paths;
    for (std::size_t d = 0; d < perServer; ++d) {
      devices.push_back(std::make_unique<PtyPair>());
      devices.back()->StartRecording();
      paths.push_back(devices.back()->SlavePath());
    }
    running.push_back(std::make_unique<Ser2netServer>(paths, Ser2netOptions{}));
    for (std::size_t d = 0; d < perServer; ++d) {
      args.push_back("-p");
      args.push_back(running.back()->Url(d));
    }
  }
  Run run = Spawn(args);
  for (const auto& d : devices)
    run.fewestBytes =
        std::min(run.fewestBytes, d->WaitForBytes(kWireBytes, std::chrono::seconds(5)).size());
  return run;
}

void Report(const char* what, std::size_t ports, const Run& r) {
  std::printf("%s\n", what);
  std::printf("  wall %.3f s, exit status %d, fewest bytes at a device %zu of %zu\n", r.wall,
              r.status, r.fewestBytes, kWireBytes);
  std::printf("  time beyond the pauses: %.4f ms a line\n",
              (r.wall - 0.096 * kLines) * 1000.0 / kLines);
  std::printf("  CPU %.3f s = %.4f ms per port per line (program start included)\n", r.cpu,
              r.cpu * 1000.0 / static_cast<double>(ports * kLines));
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "veska-remote-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  { std::ofstream("VESKA.BAS", std::ios::binary) << Installer(); }

  std::printf(
      "veskasend-cli to ports behind ser2net on loopback, %zu lines of %zu bytes at 9600 (96 ms a line)\n",
      kLines, kWidth);
  const Run one = Cli(1, 1);
  Report("1 remote port alone", 1, one);
  const Run many = Cli(4, 8);
  Report("32 remote ports on 4 ser2net instances at once", 32, many);
  std::printf("ratio of wall times, 32 ports / 1 port: %.4f (goal <= 1.02)\n",
              many.wall / one.wall);

  PtyPair pty;
  pty.StartRecording();
  Ser2netServer server(pty.SlavePath());
  const Run anchor =
      Spawn({"/usr/bin/python3", VESKA_PYSERIAL_CLIENT, server.Url(), "VESKA.BAS", "96"});
  const std::size_t got = pty.WaitForBytes(kWireBytes, std::chrono::seconds(5)).size();
  if (anchor.status != 0) {
    std::printf("pyserial's client failed (status %d)\n", anchor.status);
  } else {
    std::printf("pyserial's RFC 2217 client (write, flush, sleep 96 ms), same file, same server\n");
    std::printf("  wall %.3f s, %zu bytes at the device, CPU %.3f s = %.4f ms a line\n",
                anchor.wall, got, anchor.cpu, anchor.cpu * 1000.0 / kLines);
    std::printf("ratio of wall times, 1 port / pyserial's client: %.4f\n", one.wall / anchor.wall);
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return 0;
}
