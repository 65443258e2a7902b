// Transfer figures against a pseudo-terminal whose far end reads as fast as it can.
//   transfer_bench [all|fast|paced|memory]   (default: all)
// fast:   2,000 lines of 40 bytes at "Custom" (no pause)
// paced:  300 lines of 40 bytes at "9600" (96 ms a line), then the same file with
//         `ascii-xfr -s -e -l 96` to the same kind of pseudo-terminal; ratio of wall times
// memory: a 10 MB installer at "Custom", peak heap and peak resident growth (in a child process,
//         so the other runs do not count)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>

#include "pty_pair.h"
#include "serial/com_port.h"
#include "transfer/installer_transfer.h"
#include "transfer/pacing.h"

// ---- heap accounting: every allocation of the process, live and peak ----

namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void* Counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(timespec t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
double CpuNow(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return Seconds(t);
}

class NullHost : public TransferHost {};

// Reads the far end of the line as fast as it can and counts what arrives.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Loop(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  long long Bytes() const { return bytes_.load(); }
  // Waits until n bytes in all have arrived (or two seconds pass without progress).
  void WaitFor(long long n) const {
    long long last = -1;
    auto since = Clock::now();
    while (bytes_.load() < n) {
      if (bytes_.load() != last) {
        last = bytes_.load();
        since = Clock::now();
      } else if (Clock::now() - since > std::chrono::seconds(2)) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  void Loop() {
    char buffer[65536];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0)
        bytes_ += n;
      else if (p.revents & (POLLHUP | POLLERR))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
  std::thread thread_;
};

// What the far end receives for such an installer: every line with CR LF, then 0x1A.
long long WireBytes(std::size_t lines, std::size_t width) {
  return static_cast<long long>(lines * (width + 1) + 1);
}

// An installer of lines exactly `width` bytes long including the LF.
std::string Installer(std::size_t lines, std::size_t width) {
  std::string file;
  file.reserve(lines * width);
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = std::to_string((i + 1) * 10) + " PRINT \"";
    while (line.size() < width - 2) line += static_cast<char>('A' + (line.size() + i) % 26);
    line += "\"\n";
    file += line;
  }
  return file;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Figures {
  double wall = 0, threadCpu = 0, processCpu = 0;
  long long bytes = 0;
};

// One whole transfer (open, read, send, close) of VESKA.BAS at the given rate.
Figures RunTransfer(PtyPair& pty, Drain& drain, TBaudRate rate, long long expectedBytes) {
  TComPort port;
  port.SetPort(pty.SlavePath());
  port.SetBaudRate(rate);
  NullHost host;
  InstallerTransfer transfer(port, host);
  const long long before = drain.Bytes();
  const double thread0 = CpuNow(CLOCK_THREAD_CPUTIME_ID),
               process0 = CpuNow(CLOCK_PROCESS_CPUTIME_ID);
  const auto start = Clock::now();
  transfer.Run(InstallerChoice::Veska);
  Figures f;
  f.wall = std::chrono::duration<double>(Clock::now() - start).count();
  f.threadCpu = CpuNow(CLOCK_THREAD_CPUTIME_ID) - thread0;
  f.processCpu = CpuNow(CLOCK_PROCESS_CPUTIME_ID) - process0;
  drain.WaitFor(before + expectedBytes);
  f.bytes = drain.Bytes() - before;
  return f;
}

void Report(const char* what, std::size_t lines, double delayMs, const Figures& f) {
  const double beyond =
      (f.wall - static_cast<double>(lines) * delayMs / 1000.0) / static_cast<double>(lines);
  std::printf("%s\n", what);
  std::printf("  wall %.3f s for %zu lines (%lld bytes at the far end)\n", f.wall, lines, f.bytes);
  std::printf("  time beyond the pauses: %.4f ms a line (target < 0.2)\n", beyond * 1000.0);
  std::printf(
      "  CPU: %.4f ms a line on the transferring thread, %.4f ms a line for the whole process "
      "(the far end's reader included)\n",
      f.threadCpu * 1000.0 / static_cast<double>(lines),
      f.processCpu * 1000.0 / static_cast<double>(lines));
}

void Fast() {
  const std::size_t lines = 2000;
  WriteFile("VESKA.BAS", Installer(lines, 40));
  PtyPair pty;
  Drain drain(pty.MasterFd());
  RunTransfer(pty, drain, brCustom, WireBytes(lines, 40));  // warm-up
  Figures best;
  for (int round = 0; round < 5; ++round) {
    const Figures f = RunTransfer(pty, drain, brCustom, WireBytes(lines, 40));
    if (round == 0 || f.wall < best.wall) best = f;
  }
  Report("2,000 lines of 40 bytes at \"Custom\" (best of 5)", lines, 0, best);
}

// ascii-xfr writes the file to its standard output and copies what its standard input receives
// to its standard error, so both are the slave side of the pseudo-terminal, as under minicom.
double AsciiXfr(PtyPair& pty, Drain& drain, long long& bytes, long long expectedBytes) {
  const long long before = drain.Bytes();
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (fd < 0 || quiet < 0 || dup2(fd, 0) < 0 || dup2(fd, 1) < 0 || dup2(quiet, 2) < 0) _exit(127);
    execlp("ascii-xfr", "ascii-xfr", "-s", "-e", "-l", "96", "VESKA.BAS",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  drain.WaitFor(before + expectedBytes);
  bytes = drain.Bytes() - before;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("  ascii-xfr failed (status %d)\n", status);
    return -1;
  }
  return wall;
}

// How late the system wakes a thread from a pause of 96 ms: the floor under the time beyond the
// pauses of any paced sender on this machine.
void SleepOvershoot() {
  const int rounds = 50;
  double total = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    Pause(std::chrono::milliseconds(96));
    total += std::chrono::duration<double>(Clock::now() - start).count() - 0.096;
  }
  std::printf(
      "reference: a pause of 96 ms on this machine lasts %.4f ms longer on average (%d pauses)\n",
      total * 1000.0 / rounds, rounds);
}

void Paced() {
  SleepOvershoot();
  const std::size_t lines = 300;
  WriteFile("VESKA.BAS", Installer(lines, 40));
  PtyPair pty;
  Drain drain(pty.MasterFd());
  const Figures ours = RunTransfer(pty, drain, br9600, WireBytes(lines, 40));
  Report("300 lines of 40 bytes at \"9600\" (96 ms a line)", lines, 96, ours);
  long long bytes = 0;
  const double theirs = AsciiXfr(pty, drain, bytes, WireBytes(lines, 40));
  if (theirs <= 0) return;
  std::printf("ascii-xfr -s -e -l 96, same file, same kind of pseudo-terminal\n");
  std::printf("  wall %.3f s (%lld bytes at the far end)\n", theirs, bytes);
  std::printf("  time beyond the pauses: %.4f ms a line\n",
              (theirs - 0.096 * lines) * 1000.0 / lines);
  std::printf("  ratio of wall times, ours / ascii-xfr: %.4f (target <= 1.01)\n",
              ours.wall / theirs);
}

long long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
  return -1;
}

void Memory() {
  const std::size_t size = 10u << 20;
  WriteFile("VESKA.BAS", Installer(size / 40, 40));
  const pid_t child = fork();
  if (child == 0) {
    {
      PtyPair pty;
      Drain drain(pty.MasterFd());
      { std::ofstream("/proc/self/clear_refs") << "5"; }  // restart the peak resident count
      const long long rssBefore = StatusKb("VmRSS:");
      const long long heapBefore = liveBytes.load();
      peakBytes = heapBefore;
      const Figures f = RunTransfer(pty, drain, brCustom, WireBytes(size / 40, 40));
      const long long heapPeak = peakBytes.load() - heapBefore;
      const long long rssPeak = StatusKb("VmHWM:") - rssBefore;
      std::printf("10 MB installer (%zu lines of 40 bytes) at \"Custom\"\n", size / 40);
      std::printf("  wall %.2f s, %.4f ms a line, %lld bytes at the far end\n", f.wall,
                  f.wall * 1000.0 / static_cast<double>(size / 40), f.bytes);
      std::printf("  peak heap during the transfer: %.2f MB = %.2f x the file (target < 4)\n",
                  static_cast<double>(heapPeak) / (1 << 20),
                  static_cast<double>(heapPeak) / static_cast<double>(size));
      std::printf("  peak resident growth: %.2f MB = %.2f x the file\n",
                  static_cast<double>(rssPeak) / 1024,
                  static_cast<double>(rssPeak) * 1024 / static_cast<double>(size));
      std::fflush(stdout);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string what = argc > 1 ? argv[1] : "all";
  std::string pattern = (std::filesystem::temp_directory_path() / "veska-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(pattern);
  if (what == "all" || what == "memory") Memory();
  if (what == "all" || what == "fast") Fast();
  if (what == "all" || what == "paced") Paced();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
  return 0;
}
