/*
 * Keeps one entry a port behind a single mutex: port threads write theirs by index, and the
 * display takes a copy of all, so no lock is held while it formats and draws.
 */
#include "cli/progress_board.h"

void ProgressBoard::Start(std::size_t port) {
  std::lock_guard lock(mutex_);
  entries_[port].start = Clock::now();
}

void ProgressBoard::Update(std::size_t port, const TransferProgress& progress) {
  std::lock_guard lock(mutex_);
  entries_[port].progress = progress;
}

void ProgressBoard::Finish(std::size_t port, PortResult result) {
  {
    std::lock_guard lock(mutex_);
    entries_[port].result = std::move(result);
    // Once a port only: the wait tests for equality with the number of entries, so a second count
    // would upset it.
    ++finished_;
  }
  changed_.notify_all();
}

bool ProgressBoard::WaitAllFinished(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return finished_ == entries_.size(); });
}

std::vector<ProgressBoard::Entry> ProgressBoard::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}
