#include "usb_far_end_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("USB far end: " + what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// Generous: the guest is emulated on a shared machine, and a replug waits for QEMU.
constexpr auto kAnswerLimit = std::chrono::seconds(30);

}  // namespace

UsbFarEndLink::UsbFarEndLink(const std::string& device)
    : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (fd_ < 0) Fail("cannot open " + device);
  termios t{};
  errno = 0;
  if (tcgetattr(fd_, &t) != 0) Fail("tcgetattr");
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  cfsetspeed(&t, B115200);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) Fail("tcsetattr");
  tcflush(fd_, TCIOFLUSH);
}

UsbFarEndLink::~UsbFarEndLink() { ::close(fd_); }

void UsbFarEndLink::ReadExactly(char* into, std::size_t size, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    errno = 0;
    if (left.count() <= 0) Fail("no answer in time (" + std::to_string(got) + " of " + std::to_string(size) + " bytes)");
    pollfd in{fd_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) Fail("poll");
    const ssize_t n = ::read(fd_, into + got, size - got);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("read");
  }
}

std::string UsbFarEndLink::ReadLine(Clock::time_point deadline) {
  std::string line;
  char c = 0;
  for (;;) {
    ReadExactly(&c, 1, deadline);
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::string UsbFarEndLink::Ask(const std::string& request) {
  const std::string line = request + "\n";
  errno = 0;
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) Fail("write");
  return ReadLine(Clock::now() + kAnswerLimit);
}

UsbFarEndLink::Report UsbFarEndLink::Collect() {
  const auto deadline = Clock::now() + kAnswerLimit;
  std::istringstream header(Ask("report"));
  std::string word;
  std::size_t bytes = 0, lines = 0;
  errno = 0;
  if (!(header >> word >> bytes >> lines) || word != "report") Fail("unexpected answer to a report request");
  Report report;
  report.bytes.resize(bytes);
  ReadExactly(report.bytes.data(), bytes, deadline);
  for (std::size_t i = 0; i < lines; ++i) {
    std::istringstream times(ReadLine(deadline));
    LineTimes t{};
    if (!(times >> t.firstUs >> t.endUs)) Fail("unexpected line times");
    report.lines.push_back(t);
  }
  return report;
}

void UsbFarEndLink::UnplugAfter(long lines) {
  errno = 0;
  if (Ask("unplug-after " + std::to_string(lines)) != "armed") Fail("the unplug was not armed");
}

void UsbFarEndLink::Replug() {
  const std::string answer = Ask("replug");
  errno = 0;
  if (answer != "replugged") Fail("replug: " + answer);
}

bool UsbFarEndLink::Plugged() { return Ask("status") == "plugged"; }
