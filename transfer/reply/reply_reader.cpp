#include "transfer/reply/reply_reader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "transfer/reply/device_reply_error.h"

namespace {

// One read's worth: large enough that a flood is read in few calls, small enough to stay on the
// stack of the reader.
constexpr std::size_t kChunk = 4096;
constexpr int kEarlierChunks = 16;
// A read wakes this often at the latest to look at the stop; a stop cancels the read anyway.
constexpr std::chrono::milliseconds kReadSlice{500};
// How often a wait for the device looks whether a stop was asked.
constexpr std::chrono::milliseconds kStopLook{50};

}  // namespace

ReplyReader::ReplyReader(TComPort& port, const DevicePace& pace, ReplySink sink)
    : port_(port), pace_(pace), sink_(std::move(sink)), prompt_(pace.prompt) {
  TakeEarlierInput();
  thread_ = std::thread([this] { Loop(); });
}

// What the device said before this transfer (its banner, the prompt it sat at) goes to the reply
// but answers no line: only what comes once the first line is on its way counts. A device that
// never stops talking is not waited for: at most a few chunks are taken here.
void ReplyReader::TakeEarlierInput() {
  std::uint8_t buffer[kChunk];
  for (int chunk = 0; chunk < kEarlierChunks; ++chunk) {
    const std::size_t n = port_.ReadBytes(buffer, sizeof buffer, std::chrono::milliseconds(0));
    if (n == 0) return;
    const std::string_view bytes(reinterpret_cast<const char*>(buffer), n);
    if (sink_) sink_(bytes);
    recent_.Add(bytes);
  }
}

ReplyReader::~ReplyReader() { Stop(); }

void ReplyReader::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  port_.CancelRead();
  if (thread_.joinable()) thread_.join();
}

void ReplyReader::Loop() {
  std::uint8_t buffer[kChunk];
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    std::size_t n = 0;
    try {
      n = port_.ReadBytes(buffer, sizeof buffer, kReadSlice);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!stopping_) readError_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    if (n == 0) continue;
    const std::string_view bytes(reinterpret_cast<const char*>(buffer), n);
    // The sink outside the lock: a slow file does not hold up the line's wait.
    if (sink_) sink_(bytes);
    std::lock_guard lock(mutex_);
    recent_.Add(bytes);
    if (expecting_) Check(bytes);
    changed_.notify_all();
  }
}

void ReplyReader::Check(std::string_view bytes) {
  if (pace_.echo && echo_.Now() == EchoCheck::State::Waiting)
    bytes.remove_prefix(echo_.Feed(bytes));
  if (pace_.echo && echo_.Now() != EchoCheck::State::Matched) return;
  if (!pace_.prompt.empty() && !promptSeen_) promptSeen_ = prompt_.Feed(bytes).has_value();
}

bool ReplyReader::LineDone() const {
  if (pace_.echo && echo_.Now() != EchoCheck::State::Matched) return false;
  return pace_.prompt.empty() || promptSeen_;
}

void ReplyReader::Expect(std::size_t number, std::string_view line) {
  std::lock_guard lock(mutex_);
  line_ = number;
  expecting_ = true;
  echo_.Expect(line);
  prompt_.Restart();
  promptSeen_ = false;
}

bool ReplyReader::AwaitLine(const std::function<bool()>& stopRequested) {
  std::unique_lock lock(mutex_);
  const auto over = [&] {
    return readError_ || LineDone() || (pace_.echo && echo_.Now() == EchoCheck::State::Differs);
  };
  const auto end = std::chrono::steady_clock::now() + pace_.replyTimeout;
  bool answered = false;
  // In slices: the stop is a flag set from a signal handler, looked at rather than waited for.
  while (!(answered = over()) && std::chrono::steady_clock::now() < end) {
    if (stopRequested && stopRequested()) {
      expecting_ = false;
      return false;
    }
    changed_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + kStopLook));
  }
  expecting_ = false;
  if (readError_) std::rethrow_exception(readError_);
  if (pace_.echo && echo_.Now() == EchoCheck::State::Differs) {
    const EchoCheck::Difference& d = echo_.Where();
    throw EDeviceReply::Differs(line_, d.column, d.sent, d.echoed);
  }
  if (answered) return true;
  const bool echoMissing = pace_.echo && echo_.Now() != EchoCheck::State::Matched;
  throw EDeviceReply::Missing(
      echoMissing ? EDeviceReply::Kind::NoEcho : EDeviceReply::Kind::NoPrompt, line_, pace_.prompt,
      echo_.Echoed(), pace_.replyTimeout, recent_.Text());
}

void ReplyReader::ReadOn(std::chrono::milliseconds time,
                         const std::function<bool()>& stopRequested) {
  {
    std::unique_lock lock(mutex_);
    const auto end = std::chrono::steady_clock::now() + time;
    while (!readError_ && std::chrono::steady_clock::now() < end &&
           !(stopRequested && stopRequested()))
      changed_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + kStopLook));
  }
  Stop();
}
