// The guest's side of the far-end report: a descriptor of its own on the device under test,
// kept open for the test's life so that the far end's answer is not lost while the port object
// has closed the device. Use it only while the port object's port is closed: it sets the line
// to raw 8N1 without flow control for its request and the answer.
#pragma once

#include <chrono>
#include <string>

class FarEndLink {
 public:
  explicit FarEndLink(const std::string& device);  // throws std::runtime_error
  ~FarEndLink();
  FarEndLink(const FarEndLink&) = delete;
  FarEndLink& operator=(const FarEndLink&) = delete;

  // The bytes that reached the far end since the previous call; throws when no answer comes.
  std::string Collect(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  void ReadExactly(char* into, std::size_t size, std::chrono::steady_clock::time_point deadline);
  int fd_;
};
