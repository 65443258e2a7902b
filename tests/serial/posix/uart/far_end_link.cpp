/*
 * Asks the far end for its report over the tty and reads the length-prefixed answer. One request
 * sets the line, writes one byte, then reads four count bytes and that many data bytes, both under
 * a single deadline. Failures end in an exception.
 */
#include "far_end_link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "far_end_protocol.h"
#include "request_line.h"

namespace {

// Adds the system's reason only when errno is nonzero, so checks that fail without a system call
// clear errno first.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("far end: " + what +
                           (errno ? std::string(": ") + std::strerror(errno) : ""));
}

}  // namespace

// With O_NONBLOCK the open does not wait for a carrier, and an empty line gives EAGAIN instead of
// blocking past the deadline.
FarEndLink::FarEndLink(const std::string& device)
    : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (fd_ < 0) Fail("cannot open " + device);
}

FarEndLink::~FarEndLink() { ::close(fd_); }

void FarEndLink::ReadExactly(char* into, std::size_t size,
                             std::chrono::steady_clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    errno = 0;
    if (left.count() <= 0)
      Fail("no answer in time (" + std::to_string(got) + " of " + std::to_string(size) + " bytes)");
    pollfd in{fd_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) Fail("poll");
    const ssize_t n = ::read(fd_, into + got, size - got);
    // A read of 0 bytes, EAGAIN or EINTR just goes round again; the deadline check ends the loop.
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
      Fail("read");
  }
}

std::string FarEndLink::Collect(std::chrono::milliseconds limit) {
  SetRequestLine(fd_, "far end");

  const char request = static_cast<char>(kFarEndReportRequest);
  if (::write(fd_, &request, 1) != 1) Fail("write");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  unsigned char count[4];
  ReadExactly(reinterpret_cast<char*>(count), sizeof count, deadline);
  // Big-endian: 00 00 01 02 gives 258.
  const std::uint32_t size = (std::uint32_t{count[0]} << 24) | (std::uint32_t{count[1]} << 16) |
                             (std::uint32_t{count[2]} << 8) | count[3];
  errno = 0;
  // Bounds the allocation at 1 MiB if the count bytes are garbled.
  if (size > (1u << 20)) Fail("implausible count " + std::to_string(size));
  std::string bytes(size, '\0');
  ReadExactly(bytes.data(), size, deadline);
  return bytes;
}
