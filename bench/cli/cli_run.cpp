#include "cli_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

std::string InstallerText(std::size_t lines, std::size_t width) {
  std::string file;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = std::to_string((i + 1) * 10) + " PRINT \"";
    while (line.size() < width - 2) line += static_cast<char>('A' + (line.size() + i) % 26);
    file += line + "\"\n";
  }
  return file;
}

namespace {

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& terminal) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  start_ = std::chrono::steady_clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) {
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet < 0) _exit(127);
    if (!terminal.empty()) {
      const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || dup2(fd, 0) < 0 || dup2(fd, 1) < 0) _exit(127);
    } else {
      dup2(quiet, 0);
      dup2(quiet, 1);
    }
    dup2(quiet, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

ChildFigures ChildProcess::Wait() {
  ChildFigures figures;
  if (pid_ <= 0) return figures;
  int status = 0;
  rusage usage{};
  wait4(pid_, &status, 0, &usage);
  pid_ = -1;
  figures.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  figures.cpu = CpuSeconds(usage);
  figures.maxRssKiB = usage.ru_maxrss;
  figures.status = ExitStatus(status);
  return figures;
}

ChildFigures RunChild(const std::vector<std::string>& args, const std::string& terminal) {
  return ChildProcess(args, terminal).Wait();
}

std::size_t FewestBytes(const std::vector<std::unique_ptr<PtyPair>>& devices, std::size_t expected,
                        std::chrono::milliseconds limit) {
  std::size_t fewest = expected;
  for (const auto& d : devices) fewest = std::min(fewest, d->WaitForBytes(expected, limit).size());
  return fewest;
}

void PrintPortRun(const PortRunReport& report, const ChildFigures& run) {
  const auto lines = static_cast<double>(report.lines);
  std::printf("%s\n", report.what);
  std::printf("  wall %.3f s, exit status %d, fewest bytes at a %s %zu of %zu\n", run.wall,
              run.status, report.device, report.fewestBytes, report.wireBytes);
  std::printf("  time beyond the pauses: %.4f ms a line\n",
              (run.wall - report.pause * lines) * 1000.0 / lines);
  std::printf("  CPU %.3f s = %.4f ms per port per line (program start included)\n", run.cpu,
              run.cpu * 1000.0 / (static_cast<double>(report.ports) * lines));
}
