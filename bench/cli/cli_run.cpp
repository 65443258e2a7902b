/*
 * Builds the installer text, runs a program as a child and measures it, then prints the figures. A
 * ChildProcess forks in its constructor, and Wait reaps it and turns the kernel's usage record
 * into ChildFigures. RunToDevices adds what has arrived at the devices after the child has ended.
 */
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
    // At width 40 the first line has a 10-character start and is filled to 38; the closing quote
    // and LF make 40. The width must leave room for the start and those two.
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

// A child ended by SIGKILL (9) gives 137.
int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& terminal) {
  // execvp wants writable strings; the copy owns them, and argv is built before the fork so the
  // child need not allocate.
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
  // The system may reuse a reaped pid, so Signal and the destructor must no longer act on it.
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

PortRun RunToDevices(const std::vector<std::string>& args,
                     const std::vector<std::unique_ptr<PtyPair>>& devices) {
  // Starts from the full 300 * 41 + 1 = 12301 bytes, so the figure falls only when a device got
  // less.
  PortRun run{RunChild(args), kWireBytes};
  for (const auto& d : devices)
    run.fewestBytes =
        std::min(run.fewestBytes, d->WaitForBytes(kWireBytes, std::chrono::seconds(5)).size());
  return run;
}

void PrintPortRun(const char* what, const char* device, std::size_t ports, const PortRun& run) {
  const ChildFigures& r = run.child;
  std::printf("%s\n", what);
  std::printf("  wall %.3f s, exit status %d, fewest bytes at a %s %zu of %zu\n", r.wall, r.status,
              device, run.fewestBytes, kWireBytes);
  // The pauses make 0.096 * 300 = 28.8 s, so a wall time of 28.95 s gives 0.5 ms a line.
  std::printf("  time beyond the pauses: %.4f ms a line\n",
              (r.wall - kPauseAt9600 * kLines) * 1000.0 / kLines);
  std::printf("  CPU %.3f s = %.4f ms per port per line (program start included)\n", r.cpu,
              r.cpu * 1000.0 / static_cast<double>(ports * kLines));
}
