/*
 * Follows several possible beginnings of the prompt at once, as matched lengths in partial_, so a
 * prompt that overlaps itself or is split between chunks is still found without storing the input.
 */
#include "transfer/reply/prompt_matcher.h"

#include <algorithm>
#include <utility>

namespace {

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

PromptMatcher::PromptMatcher(std::string prompt)
    : prompt_(std::move(prompt)), anchored_(prompt_.empty() || !LineEnd(prompt_.front())) {}

void PromptMatcher::Restart() {
  partial_.clear();
  atLineStart_ = true;
}

std::optional<std::size_t> PromptMatcher::Feed(std::string_view bytes) {
  if (prompt_.empty()) return 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    std::size_t kept = 0;
    // Survivors are packed to the front in place; a full length never stays in the list, so
    // prompt_[length] is in range.
    for (const std::size_t length : partial_)
      if (prompt_[length] == c) partial_[kept++] = length + 1;
    partial_.resize(kept);
    if ((!anchored_ || atLineStart_) && prompt_.front() == c &&
        std::find(partial_.begin(), partial_.end(), 1) == partial_.end())
      partial_.push_back(1);
    atLineStart_ = LineEnd(c);
    if (std::find(partial_.begin(), partial_.end(), prompt_.size()) != partial_.end()) {
      Restart();
      // Overrides the line start that Restart assumes: after the prompt ">", a second ">" directly
      // behind it does not count.
      atLineStart_ = LineEnd(c);
      return i + 1;
    }
  }
  return std::nullopt;
}
