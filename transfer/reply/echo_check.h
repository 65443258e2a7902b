// Compares what a device echoes with the line that was sent to it, a chunk at a time.
//
// The line's own bytes must come back one for one. Its CR LF is matched loosely, because
// interpreters differ: CR echoed as CR LF, LF echoed too or dropped, a terminal's CR LF CR LF.
// After the line's bytes, the first CR or LF completes the echo; one that is anything else is a
// difference at the column after the line. CR and LF that come before a line's first echoed byte
// are the tail of the previous line's end and are passed over, except for an empty line, whose
// echo is that CR or LF. What follows the echo (a prompt, a message) is not the echo's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class EchoCheck {
 public:
  enum class State { Waiting, Matched, Differs };
  struct Difference {
    std::size_t column = 0;  // 1-based; the line's length + 1 for its line end
    char sent = 0;           // '\r' for the line end
    char echoed = 0;
  };

  // The next line, without its CR LF.
  void Expect(std::string_view line);
  // Looks at the next bytes: how many of them belong to the echo (all, while still waiting).
  // Once Matched or Differs, takes nothing more until the next Expect.
  std::size_t Feed(std::string_view bytes);

  State Now() const { return state_; }
  const Difference& Where() const { return difference_; }
  // How many of the line's bytes have come back so far.
  std::size_t Echoed() const { return echoed_; }

 private:
  std::string line_;
  std::size_t echoed_ = 0;
  State state_ = State::Matched;
  Difference difference_;
};
