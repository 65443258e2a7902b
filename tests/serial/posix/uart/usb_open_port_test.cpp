// The open port on ftdi_sio: the event watcher reports the output queue running empty after a
// write, and when the driver says its output is empty (TIOCOUTQ, tcdrain), measured against what
// has reached the host end of the adapter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "usb_far_end_link.h"
#include "usb_test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class UsbOpenPort : public UsbPortTest {};

TEST_F(UsbOpenPort, TheWatcherReportsTheOutputQueueEmptyAfterAWrite) {
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");
  ExpectTheWatcherReportsTheOutputQueueEmpty(port);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A descriptor of the test's own at 9600 8N1, blocking, as a measuring tool.
class RawLine {
 public:
  RawLine() : fd_(::open(DeviceUnderTest().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF);
    cfsetspeed(&t, B9600);
    ok_ = tcsetattr(fd_, TCSANOW, &t) == 0;
  }
  ~RawLine() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return ok_; }
  int Fd() const { return fd_; }
  int Queued() const {
    int queued = -1;
    return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : -1;
  }

 private:
  int fd_;
  bool ok_ = false;
};

// The pacing waits for the output queue to run empty (TIOCOUTQ 0) before its pause. On a real
// FT232 the chip's own FIFO may still hold bytes then; QEMU's adapter hands each transfer to its
// chardev before the driver counts it sent. This measures both reports against the host end and
// holds QEMU's adapter to what HACKING.md says of it: when TIOCOUTQ reaches 0 the host already
// has every byte.
TEST_F(UsbOpenPort, OutputEmptyComesOnlyOnceTheHostEndHasTheBytes) {
  UsbFarEndLink& farEnd = FarEnd();
  RawLine line;
  ASSERT_TRUE(line.Ok());
  farEnd.Collect();                   // whatever earlier tests sent
  const std::string block(960, 'V');  // one second of a 9600-baud wire
  for (const bool drain : {false, true}) {
    const auto start = Clock::now();
    ASSERT_EQ(::write(line.Fd(), block.data(), block.size()), static_cast<ssize_t>(block.size()));
    const auto written = Clock::now();
    Clock::time_point empty;
    if (drain) {
      ASSERT_EQ(tcdrain(line.Fd()), 0);
      empty = Clock::now();
    } else {
      while (line.Queued() != 0) {
        ASSERT_LT(Clock::now() - start, 30s) << "TIOCOUTQ never reached 0";
        std::this_thread::sleep_for(1ms);
      }
      empty = Clock::now();
    }
    const std::size_t arrived = farEnd.Collect().bytes.size();
    std::printf(
        "[ measure  ] %s: %zu bytes at 9600 baud (%.0f ms on a real wire); write returned after %.1f ms, "
        "empty after %.1f ms; the host end then held %zu bytes\n",
        drain ? "tcdrain" : "TIOCOUTQ 0", block.size(), block.size() * 10 / 9.6,
        Ms(written - start), Ms(empty - start), arrived);
    EXPECT_EQ(arrived, block.size()) << (drain ? "tcdrain" : "TIOCOUTQ");
  }
}

}  // namespace
