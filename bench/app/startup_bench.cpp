// Time from process start to the window's first paint, and the peak memory of the idle program.
// Each iteration starts a fresh process; the display is whatever QT_QPA_PLATFORM / DISPLAY say.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts path with its standard output on a pipe; returns the pid, or -1.
pid_t Start(const char* path, int& readEnd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error instead of setting errno and leaves pid unspecified on failure,
  // so -1 is put back.
  if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its write end, or a read would never meet the end of the pipe once the
  // child has exited.
  close(fds[1]);
  readEnd = fds[0];
  return pid;
}

// Keeps the newline, which the caller compares; gives an empty string at the end of the output.
std::string ReadLine(FILE* in) {
  char buffer[256];
  if (!std::fgets(buffer, sizeof buffer, in)) return {};
  return buffer;
}

void BM_StartToFirstPaint(benchmark::State& state) {
  double peakMb = 0;
  for (auto _ : state) {
    int readEnd = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(VESKA_PROBE_PATH, readEnd);
    if (pid < 0) {
      state.SkipWithError("cannot start the probe");
      return;
    }
    FILE* in = fdopen(readEnd, "r");
    const std::string painted = ReadLine(in);
    // Taken before the second line is read, since the probe idles 500 ms between the two and that
    // must not count as start-up.
    const Clock::time_point paintedAt = Clock::now();
    const std::string peak = ReadLine(in);
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    if (painted != "painted\n") {
      state.SkipWithError("the probe reported no paint");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(paintedAt - start).count());
    // Skips the 8 characters of the label: "peak_kb 51200" gives 51200 / 1024 = 50 MB, and the
    // largest of the runs is kept.
    if (peak.rfind("peak_kb ", 0) == 0)
      peakMb = std::max(peakMb, std::stod(peak.substr(8)) / 1024.0);
  }
  state.counters["probe_peak_rss_MB"] = peakMb;
}
// Reports the time set in the loop; the loop's own time would include the probe's idling and exit.
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Peak resident memory in kB, or -1 when the status file cannot be read or has no VmHWM line.
long PeakResidentKbOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The real program, left idle for a second in a folder without installer, then ended.
void BM_IdleProgramPeakMemory(benchmark::State& state) {
  double peakMb = 0;
  for (auto _ : state) {
    int readEnd = -1;
    const pid_t pid = Start(VESKA_PROGRAM_PATH, readEnd);
    if (pid < 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Must come before the kill: an ended process has no memory figures left in its status file.
    const long kb = PeakResidentKbOf(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(readEnd);
    if (kb < 0) {
      state.SkipWithError("cannot read the program's memory");
      return;
    }
    peakMb = std::max(peakMb, kb / 1024.0);
  }
  state.counters["peak_rss_MB"] = peakMb;
}
BENCHMARK(BM_IdleProgramPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
