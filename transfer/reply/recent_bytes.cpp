/*
 * Keeps only the newest bytes, up to keep_, dropping the oldest to make room.
 */
#include "transfer/reply/recent_bytes.h"

void RecentBytes::Add(std::string_view bytes) {
  if (bytes.size() >= keep_) {
    text_.assign(bytes.substr(bytes.size() - keep_));
    return;
  }
  // With keep_ = 8, 6 bytes held and 5 coming, 3 are erased.
  const std::size_t over =
      text_.size() + bytes.size() > keep_ ? text_.size() + bytes.size() - keep_ : 0;
  text_.erase(0, over);
  text_.append(bytes);
}
