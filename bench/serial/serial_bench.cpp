#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "pty_pair.h"
#include "serial/com_port.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// The user-interface thread's side: the watcher's wake-up lands here.
class Waker {
 public:
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    cv_.notify_one();
  }
  void WaitAndClear() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return pending_; });
    pending_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
};

// Notes when the transmission notification with off arrives.
class TxOffClock : public ComIndicator {
 public:
  void ConnectionChanged(bool) override {}
  void TransmissionChanged(bool on) override {
    if (!on) {
      off = true;
      at = Clock::now();
    }
  }
  bool off = false;
  Clock::time_point at;
};

// CPU used by the whole process while one port sits open and idle for 10 s.
void BM_IdleOpenPortCpu(benchmark::State& state) {
  PtyPair pty;
  TComPort port;
  port.SetPort(pty.SlavePath());
  port.Open();
  for (auto _ : state) {
    const double before = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["cpu_ms_per_10s"] = ProcessCpuMs() - before;
  }
  port.Close();
}
BENCHMARK(BM_IdleOpenPortCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// One 40-byte line to a pseudo-terminal whose far end reads freely, handled as the transfer
// does it: the handed-over empty-queue report is processed at the next write.
void BM_WriteStr40Bytes(benchmark::State& state) {
  PtyPair pty;
  pty.StartRecording();
  TComPort port;
  port.SetPort(pty.SlavePath());
  port.Open();
  const std::u16string line = u"10 PRINT \"VESKA INSTALLER LINE 0001\":REM\r\n";
  for (auto _ : state) {
    port.ProcessHandedOverEvents();
    benchmark::DoNotOptimize(port.WriteStr(line));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * line.size());
  port.Close();
}
BENCHMARK(BM_WriteStr40Bytes)->Unit(benchmark::kMicrosecond);

// From the end of a write to the handled empty output queue on the user-interface thread.
void BM_WriteEndToHandledTxEmpty(benchmark::State& state) {
  PtyPair pty;
  pty.StartRecording();
  TComPort port;
  Waker waker;
  port.SetUiWaker([&waker] { waker.Wake(); });
  TxOffClock clock;
  port.BindIndicator(clock);
  port.SetPort(pty.SlavePath());
  port.Open();
  const std::u16string line(40, u'x');
  for (auto _ : state) {
    clock.off = false;
    port.WriteStr(line);
    const Clock::time_point end = Clock::now();
    while (!clock.off) {
      waker.WaitAndClear();
      port.ProcessHandedOverEvents();
    }
    state.SetIterationTime(std::chrono::duration<double>(clock.at - end).count());
  }
  port.SetUiWaker({});
  port.Close();
}
BENCHMARK(BM_WriteEndToHandledTxEmpty)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
