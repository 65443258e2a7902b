/*
 * Steps through the sent line with an index that survives between calls, so an echo may arrive
 * split at any byte. Expect must come before each line, because Feed takes nothing once a line is
 * decided.
 */
#include "transfer/reply/echo_check.h"

namespace {

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void EchoCheck::Expect(std::string_view line) {
  line_.assign(line);
  echoed_ = 0;
  state_ = State::Waiting;
  difference_ = {};
}

std::size_t EchoCheck::Feed(std::string_view bytes) {
  std::size_t i = 0;
  for (; i < bytes.size() && state_ == State::Waiting; ++i) {
    const char c = bytes[i];
    if (echoed_ == 0 && !line_.empty() && LineEnd(c)) continue;  // the last line end's tail
    if (echoed_ < line_.size()) {
      if (c != line_[echoed_]) {
        state_ = State::Differs;
        difference_ = {echoed_ + 1, line_[echoed_], c};
      } else {
        ++echoed_;
      }
      continue;
    }
    if (LineEnd(c)) {
      state_ = State::Matched;
    } else {
      state_ = State::Differs;
      difference_ = {line_.size() + 1, '\r', c};
    }
  }
  // The deciding byte is counted: for the line AB, feeding "AB\r\n>" returns 3 and leaves "\n>" to
  // the caller.
  return i;
}
