// What the display needs of each port while the ports run: written by each port's thread, read
// by the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "cli/progress_line.h"
#include "transfer/transfer_host.h"

class ProgressBoard {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressBoard(std::size_t ports) : entries_(ports) {}

  void Start(std::size_t port);
  void Update(std::size_t port, const TransferProgress& progress);
  void Finish(std::size_t port, PortResult result);
  // Waits until every port has finished or the time is up; true when all have.
  bool WaitAllFinished(std::chrono::milliseconds limit);

  struct Entry {
    Clock::time_point start{};
    std::optional<TransferProgress> progress;
    std::optional<PortResult> result;
  };
  std::vector<Entry> Snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  std::size_t finished_ = 0;
};
