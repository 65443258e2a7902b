// The last bytes a device sent, at most a fixed number: what a message shows of a device that
// did not answer as expected, whatever it sent before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class RecentBytes {
 public:
  explicit RecentBytes(std::size_t keep) : keep_(keep) {}
  void Add(std::string_view bytes);
  const std::string& Text() const { return text_; }

 private:
  std::size_t keep_;
  std::string text_;
};
