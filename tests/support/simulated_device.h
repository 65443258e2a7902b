// Devices behind a pseudo-terminal pair, played on the far end (the master) by a thread:
//
// - SimulatedDevice: a machine without flow control that takes typed lines. It echoes each
//   character it keeps, and at CR stores the line, which takes it `storeTime`; characters that
//   arrive meanwhile are dropped (LF included), as on a machine that is busy. Once the line is
//   stored it echoes CR LF and prints its prompt. A line-noise fault loses one chosen character.
//   The same class plays the devices that answer badly: one that never answers (no echo, no
//   prompt), one that answers garbage, one that answers half a prompt (its "prompt" is that).
// - BasicDevice: the Bywater BASIC interpreter in interactive mode on a terminal of its own,
//   relayed to the pair. Its terminal ignores CR (a terminal set to end lines at LF), so each line
//   sent with CR LF is one line to the interpreter: echoed as CR LF, then its prompt "bwBASIC: ".
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"

class SimulatedDevice {
 public:
  struct Options {
    std::chrono::milliseconds storeTime{0};
    bool echo = true;
    std::string prompt = "> ";  // sent after each stored line (after the echoed CR LF)
    // Line noise: the character at this 1-based line and column is lost on the way in (0: none).
    std::size_t loseLine = 0;
    std::size_t loseColumn = 0;
    // Said when the 0x1A comes (an interpreter's last words: an error in the program, say).
    std::string onEnd{};
  };

  // Plays the device on the pair's master; the pair must not record.
  SimulatedDevice(PtyPair& line, Options options);
  ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  // The lines it stored, as it kept them.
  std::vector<std::string> Stored() const;
  // Characters dropped because they came while it was storing a line (LF not counted).
  std::size_t Dropped() const;
  // Everything it received, dropped or not, and everything it sent.
  std::string Received() const;
  std::string Sent() const;
  // Total time spent storing lines.
  std::chrono::milliseconds StoringTime() const;
  // Waits until the device holds `count` stored lines and 0x1A, or the time is up.
  bool WaitForEnd(std::chrono::milliseconds limit) const;

 private:
  void Loop();
  void Send(const std::string& bytes);

  PtyPair& line_;
  const Options options_;
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<std::string> stored_;
  std::string current_;
  std::string received_, sent_;
  std::size_t dropped_ = 0;
  std::size_t lineNumber_ = 1;
  std::chrono::milliseconds storing_{0};
  bool endSeen_ = false;
  std::thread thread_;
};

class BasicDevice {
 public:
  // Starts bwbasic; throws std::runtime_error when it cannot be started.
  explicit BasicDevice(PtyPair& line);
  ~BasicDevice();  // ends the interpreter and the relay
  BasicDevice(const BasicDevice&) = delete;
  BasicDevice& operator=(const BasicDevice&) = delete;

  // Everything the interpreter has written so far.
  std::string Output() const;
  // Waits until its output ends with `text` (after `from` bytes), or the time is up.
  bool WaitForOutput(const std::string& text, std::size_t from,
                     std::chrono::milliseconds limit) const;
  // Types a line to the interpreter directly (its own terminal), bypassing the port.
  void Type(const std::string& line);

  static constexpr const char* kPrompt = "bwBASIC: ";

 private:
  void Relay();

  PtyPair& line_;
  int basicMaster_ = -1;
  pid_t pid_ = -1;
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::string output_;
  std::thread relay_;
};
