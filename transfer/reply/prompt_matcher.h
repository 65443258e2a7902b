// Finds a device's prompt in what it sends, a chunk at a time, in memory bounded by the prompt's
// length however much comes.
//
// A prompt counts only where it starts a line of the device's output: right after a CR or LF, or
// as the first thing the device sends after Restart. So the echo of "IF A>B" does not end the
// wait for the prompt ">", while the ">" the interpreter prints on a line of its own does. A
// prompt that itself begins with CR or LF anchors itself and counts anywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PromptMatcher {
 public:
  explicit PromptMatcher(std::string prompt);  // not empty

  // Forgets any partial match; what comes next starts a line.
  void Restart();
  // Looks at the next bytes: the count up to and including the end of the first whole prompt
  // among them, or nullopt when none ends there (the bytes are then all taken).
  std::optional<std::size_t> Feed(std::string_view bytes);

  const std::string& Prompt() const { return prompt_; }

 private:
  std::string prompt_;
  bool anchored_;  // the prompt must start a line
  bool atLineStart_ = true;
  // The lengths of the prompt's beginnings matched so far, each from an allowed start; at most
  // one per length.
  std::vector<std::size_t> partial_;
};
