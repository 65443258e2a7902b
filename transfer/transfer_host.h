// What the installer transfer needs from the program that runs it (the window, or a sender with
// no window at all), and what it tells it.
#pragma once

#include <cstddef>

// How far a transfer is. Bytes count the line ends; the final 0x1A is not counted.
struct TransferProgress {
  std::size_t linesSent = 0;
  std::size_t lines = 0;
  std::size_t bytesSent = 0;
  std::size_t bytes = 0;
  std::size_t line = 0;  // the line about to be written, counted from 1; 0 between writes
  bool operator==(const TransferProgress&) const = default;
};

// How a transfer that raised no error ended. A failure is the error of the step that failed.
enum class TransferOutcome {
  Sent,     // every line and the 0x1A went out, and the port is closed
  Stopped,  // the host asked for a stop: nothing more went out, and the port is closed
};

class TransferHost {
 public:
  virtual ~TransferHost() = default;
  // Called once when the file has been read (nothing sent yet, line 0), before each line's write
  // (line = its number) and after it (line 0, linesSent counting it).
  virtual void ShowProgress(const TransferProgress&) {}
  // Asked before each write (each byte with a char delay) and during each pause: true when the
  // program is to end now (a signal), so the transfer stops rather than run to its end.
  virtual bool StopRequested() const { return false; }
};
