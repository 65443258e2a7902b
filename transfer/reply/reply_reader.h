// Reads what the device sends on a thread of its own while the transfer writes, feeds it to the
// echo check and the prompt matcher of the line under way, and hands every byte to the sink.
// Matching happens as the bytes come, so a device that echoes a very long line while it is being
// written neither stalls the write nor makes anything grow: the reader keeps only a bounded
// window (the matchers' state and the last bytes for a message); the sink gets everything.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "serial/com_port.h"
#include "transfer/reply/device_pace.h"
#include "transfer/reply/echo_check.h"
#include "transfer/reply/prompt_matcher.h"
#include "transfer/reply/recent_bytes.h"

class ReplyReader {
 public:
  // Starts reading at once; the port must be open. What the device sent before (already in the
  // input queue) reaches the sink but answers no line. The sink may be empty.
  ReplyReader(TComPort& port, const DevicePace& pace, ReplySink sink);
  ~ReplyReader();  // Stop
  ReplyReader(const ReplyReader&) = delete;
  ReplyReader& operator=(const ReplyReader&) = delete;

  // Before a line's write: what the device's answer to it is checked against (`line` without
  // its CR LF; `number` counts from 1).
  void Expect(std::size_t number, std::string_view line);
  // After the line's write: returns true once the device has echoed it (with --echo) and then
  // sent its prompt (with --wait-for), false when `stopRequested` (may be empty) said so first.
  // Throws EDeviceReply when it does not within the reply time-out or echoes something else,
  // and the reader's EComPort when reading failed.
  bool AwaitLine(const std::function<bool()>& stopRequested = {});
  // Reads on for this long (the device's last words after the 0x1A), or until a stop, then stops.
  void ReadOn(std::chrono::milliseconds time, const std::function<bool()>& stopRequested = {});
  // Ends the read under way and the thread; what came before has reached the sink.
  void Stop();

 private:
  void TakeEarlierInput();
  void Loop();
  // Under mutex_: the line's answer so far.
  void Check(std::string_view bytes);
  bool LineDone() const;

  TComPort& port_;
  const DevicePace pace_;
  ReplySink sink_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool expecting_ = false;
  std::size_t line_ = 0;
  EchoCheck echo_;
  PromptMatcher prompt_;
  bool promptSeen_ = false;
  RecentBytes recent_{80};
  std::exception_ptr readError_;

  std::thread thread_;  // last: starts once everything above is there
};
