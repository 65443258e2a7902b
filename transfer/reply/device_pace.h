// What the transfer reads from the device: its prompt or its echo after each line (the device
// sets the pace), and everything it says, for the caller to keep. The window asks for none of it
// and reads nothing.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// How long a line waits for the device when nothing else is said: long enough for an interpreter
// that stores a long line on a slow machine, short enough that a silent device is noticed.
inline constexpr std::chrono::milliseconds kDefaultReplyTimeout{5000};
// How long the device's words are still kept after the closing 0x1A.
inline constexpr std::chrono::milliseconds kDefaultReplyAfterEnd{1000};

struct DevicePace {
  std::string prompt;  // the bytes of the prompt to wait for after each line; empty: none
  bool echo = false;   // wait for the echo of each line and compare it
  std::chrono::milliseconds replyTimeout = kDefaultReplyTimeout;  // per line, from its write's end
  std::chrono::milliseconds afterEnd = kDefaultReplyAfterEnd;     // reading on after the 0x1A

  // The device, not the fixed pause, decides when the next line goes.
  bool SetsPace() const { return !prompt.empty() || echo; }
};

// Every byte the device sent, in order, as it comes (on the reader's thread).
using ReplySink = std::function<void(std::string_view)>;
