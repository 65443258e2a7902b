/*
 * Talks to the far end of the USB adapter from inside the guest, as numbered requests and framed
 * answers over one non-blocking descriptor. Each public operation goes through Ask, which sends
 * the request, gathers input in pending_ and has TakeFrame cut whole answers out of it. Failures
 * and unexpected answers surface as std::runtime_error.
 */
#include "usb_far_end_link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "request_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// Appends the text of errno when it is nonzero, so callers clear it first where an old value would
// mislead.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("USB far end: " + what +
                           (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// Generous: the guest is emulated on a shared machine, and a replug waits for QEMU.
constexpr auto kAnswerLimit = std::chrono::seconds(60);
// A request whose answer has not come by then is sent again.
constexpr auto kAskAgainAfter = std::chrono::seconds(3);

}  // namespace

UsbFarEndLink::UsbFarEndLink(const std::string& device) : device_(device) { OpenLine(); }

void UsbFarEndLink::OpenLine() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  errno = 0;
  if (fd_ < 0) Fail("cannot open " + device_);
  if (!isatty(fd_)) return;  // a virtio serial port: no line settings
  SetRequestLine(fd_, "USB far end");
}

UsbFarEndLink::~UsbFarEndLink() { ::close(fd_); }

// A short write counts as a failure too: the rest of the line is not sent later.
void UsbFarEndLink::Send(const std::string& line) {
  errno = 0;
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) Fail("write");
}

// Takes one whole frame off the front of pending_, or returns false and leaves it untouched until
// more bytes come. For "answer 7 6\narmed\n" the header ends at 10, the payload is the 6 bytes
// after it, and 17 bytes are erased.
bool UsbFarEndLink::TakeFrame(unsigned long& sequence, std::string& payload) {
  const std::size_t headerEnd = pending_.find('\n');
  if (headerEnd == std::string::npos) return false;
  std::istringstream header(pending_.substr(0, headerEnd));
  std::string word;
  std::size_t size = 0;
  errno = 0;
  if (!(header >> word >> sequence >> size) || word != "answer")
    Fail("unexpected answer: " + pending_.substr(0, headerEnd));
  if (pending_.size() < headerEnd + 1 + size) return false;
  payload = pending_.substr(headerEnd + 1, size);
  pending_.erase(0, headerEnd + 1 + size);
  return true;
}

std::string UsbFarEndLink::Ask(const std::string& request) {
  const unsigned long sequence = ++sequence_;
  const std::string line = std::to_string(sequence) + " " + request + "\n";
  const auto deadline = Clock::now() + kAnswerLimit;
  // Already due, so the first pass sends the request at once.
  auto again = Clock::now();
  for (;;) {
    unsigned long answered = 0;
    std::string payload;
    // Answers with another number are late repeats of earlier requests and are dropped.
    while (TakeFrame(answered, payload))
      if (answered == sequence) return payload;
    const auto now = Clock::now();
    errno = 0;
    if (now >= deadline) Fail("no answer to \"" + request + "\" in time");
    if (now >= again) {
      // Repeats the same sequence number, so the far end resends its answer instead of acting
      // twice.
      Send(line);
      again = now + kAskAgainAfter;
    }
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, again) - now);
    pollfd in{fd_, POLLIN, 0};
    // The cast rounds down; the extra millisecond keeps a last fraction from becoming a zero wait
    // that spins.
    if (poll(&in, 1, static_cast<int>(wait.count()) + 1) < 0 && errno != EINTR) Fail("poll");
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0)
      pending_.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
      Fail("read");
  }
}

// The far end forgets what it has reported, so each call returns only what arrived since the
// previous one.
UsbFarEndLink::Report UsbFarEndLink::Collect() {
  std::istringstream answer(Ask("report"));
  std::string word;
  std::size_t bytes = 0, lines = 0;
  errno = 0;
  if (!(answer >> word >> bytes >> lines) || word != "report")
    Fail("unexpected answer to a report request");
  // Left in place, it would become the first payload byte and shift all the rest.
  answer.get();  // the header's line end
  Report report;
  report.bytes.resize(bytes);
  if (!answer.read(report.bytes.data(), static_cast<std::streamsize>(bytes))) Fail("short report");
  for (std::size_t i = 0; i < lines; ++i) {
    LineTimes t{};
    if (!(answer >> t.firstUs >> t.endUs)) Fail("unexpected line times");
    report.lines.push_back(t);
  }
  return report;
}

void UsbFarEndLink::UnplugAfter(long lines) {
  errno = 0;
  if (Ask("unplug-after " + std::to_string(lines)) != "armed\n") Fail("the unplug was not armed");
}

void UsbFarEndLink::Replug() {
  const std::string answer = Ask("replug");
  // Ask can leave EAGAIN behind from an empty read.
  errno = 0;
  if (answer != "replugged\n") Fail("replug: " + answer);
}

bool UsbFarEndLink::Plugged() { return Ask("status") == "plugged\n"; }
