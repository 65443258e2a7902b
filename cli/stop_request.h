// Why the ports are to stop: a signal (Ctrl-C and its kin), or standard output failing (a reader
// gone from the pipe). Asked by every port's thread before each write and during each pause.
#pragma once

#include <atomic>

class StopRequest {
 public:
  // signals: how many stop signals have come (cli/stop_signal.h).
  explicit StopRequest(const std::atomic<int>& signals) : signals_(signals) {}

  bool Requested() const { return Signalled() || outputFailed_.load(std::memory_order_relaxed); }
  bool Signalled() const { return signals_.load(std::memory_order_relaxed) > 0; }
  // A second signal: a write held by the device is not waited for any longer.
  bool Hurried() const { return signals_.load(std::memory_order_relaxed) > 1; }

  void OutputFailed() { outputFailed_.store(true, std::memory_order_relaxed); }
  bool ByOutput() const { return outputFailed_.load(std::memory_order_relaxed); }

 private:
  const std::atomic<int>& signals_;
  std::atomic<bool> outputFailed_{false};
};
