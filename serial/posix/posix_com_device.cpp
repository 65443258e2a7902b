// The serial device on Linux: a tty opened exclusively and non-blocking. Writes are waited for
// with poll and TIOCOUTQ; line events are waited for in the kernel with epoll, together with two
// wake signals: "output ran empty" and "stop watching". Reads wait in an epoll of their own on
// the tty's input and a "stop reading" signal, so a reader never spins and never meets the
// watcher's wake-ups.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serial/com_device.h"
#include "serial/posix/file_descriptor.h"
#include "serial/posix/posix_line_speed.h"
#include "serial/posix/posix_termios.h"
#include "serial/posix/tty_openers.h"
#include "serial/posix/wake_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a write looks again at what no descriptor signals: the driver's queue draining,
// and room in a tty that reports room but takes nothing.
constexpr int kRecheckMs = 2;

// A speed the driver reports this far from the asked one counts as refused.
bool SpeedClose(std::uint32_t wanted, std::uint32_t actual) {
  const std::uint64_t diff = wanted > actual ? wanted - actual : actual - wanted;
  return diff * 100 <= wanted;
}

// Ioctls on the modem lines fail like this on devices without any (pseudo-terminals).
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

// A tty that has hung up, or whose hardware has been unplugged, fails every call like this.
bool GoneError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

DeviceStatus FailedWith(int error) {
  return GoneError(error) ? DeviceStatus::Gone(error) : DeviceStatus::Failed(error);
}

class PosixComDevice final : public ComDevice {
 public:
  static std::unique_ptr<ComDevice> Open(const std::string& path, int& systemCode);
  ~PosixComDevice() override;

  DeviceStatus SetQueueSizes(std::uint32_t inputSize, std::uint32_t outputSize) override;
  DeviceStatus SetLineState(const LineState& state) override;
  DeviceStatus SetTimeouts(const CommTimeouts& timeouts) override;
  DeviceStatus SetEventMask(TComEvents events) override;
  WaitOutcome WaitEvents(TComEvents& reported) override;
  void CancelWait() override;
  DeviceStatus Read(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait,
                    std::size_t& got) override;
  void CancelRead() override;
  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override;
  DeviceStatus FinishWrite(std::size_t& written) override;
  DeviceStatus Purge() override;
  DeviceStatus GetModemStatus(ModemLines& lines) override;
  DeviceStatus ClearErrors() override { return DeviceStatus::Ok(); }

 private:
  explicit PosixComDevice(FileDescriptor tty) : tty_(std::move(tty)), fd_(tty_.Get()) {}
  int SetUp();  // 0 or errno

  int WriteSome();  // 0 or errno; EAGAIN is not an error
  int OutputQueued() const;
  bool WriteAborted();
  // Milliseconds until the write's deadline: -1 without one, 0 once it has passed.
  int RemainingMs() const;
  // Gives up what has not left the driver yet; returns how many bytes were dropped there.
  std::size_t DropQueuedOutput();
  DeviceStatus EndWrite(DeviceStatus status);
  // The line-state step without undoing a refusal; SetLineState undoes it.
  DeviceStatus ApplyLineState(const LineState& state, const termios& former);
  TComEvents InputEvents() const;

  const FileDescriptor tty_;  // closed last; that also releases the flock
  const int fd_;              // tty_'s descriptor, for the calls on it
  bool exclusive_ = false;    // we set the tty's exclusive mode, so we clear it again
  // The line settings the tty had when we opened it, given back at the close: the next user of
  // the tty (a terminal program, a getty) finds it as it left it.
  bool settingsAtOpeningRead_ = false;
  termios settingsAtOpening_{};
  std::uint32_t speedAtOpening_ = 0;
  WakeSignal txEmpty_;      // raised by FinishWrite when written bytes have all left
  WakeSignal cancel_;       // raised by CancelWait, never cleared: the stop is sticky
  WakeSignal abort_;        // raised with writeAborted_, to wake the write's wait
  WakeSignal stopReading_;  // raised by CancelRead, never cleared
  // Raised by a read that took input: the watcher's edge on the tty is lost when a reader takes
  // the bytes before the watcher's wait returns (epoll looks at the tty again then), so the
  // reader tells it.
  WakeSignal inputTaken_;
  std::atomic<bool> readingStopped_{false};
  FileDescriptor epoll_;      // declared after tty_: closed before it
  FileDescriptor readEpoll_;  // level-triggered: the tty's input and stopReading_

  std::atomic<std::uint32_t> eventMask_{0};
  std::atomic<std::uint32_t> inputQueueSize_{1024};

  // Whether the one write is under way, and whether a purge aborted it. Purge may run on the
  // watcher thread: under the lock, a purge that came before StartWrite never aborts that write.
  std::mutex writeMutex_;
  bool writePending_ = false;
  bool writeAborted_ = false;

  // User-interface thread only: the time-outs and the write's bytes and deadline.
  CommTimeouts timeouts_{};
  std::vector<std::uint8_t> pending_;
  std::size_t sent_ = 0;
  std::optional<Clock::time_point> deadline_;  // of the write under way
};

std::unique_ptr<ComDevice> PosixComDevice::Open(const std::string& path, int& systemCode) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    systemCode = errno;
    return nullptr;
  }
  if (!isatty(fd.Get())) {
    systemCode = ENOTTY;
    return nullptr;
  }
  // flock first: TIOCEXCL does not keep root out, and a port in use must not lose the
  // exclusive mode its owner set when we clear ours on the way out.
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    systemCode = errno;
    return nullptr;
  }
#ifdef TIOCGEXCL
  // Exclusive mode without a lock, which does not keep root out: a program that does not lock
  // the tty holds it, or one killed before it could clear the mode left it behind. With no other
  // process having the tty open, nobody relies on that mode: it is taken over (set again below,
  // cleared at the close). Otherwise the port is refused as the kernel refuses it to anyone but
  // root (EBUSY), and the holder keeps its mode.
  int exclusive = 0;
  if (ioctl(fd.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0 &&
      OtherOpenersOf(fd.Get()) != OtherOpeners::None) {
    systemCode = EBUSY;
    return nullptr;
  }
#endif
  std::unique_ptr<PosixComDevice> device(new PosixComDevice(std::move(fd)));
  if (const int error = device->SetUp(); error != 0) {
    systemCode = error;
    return nullptr;
  }
  return device;
}

int PosixComDevice::SetUp() {
  if (ioctl(fd_, TIOCEXCL) != 0) return errno;
  exclusive_ = true;
  std::uint32_t inputSpeedAtOpening = 0;
  settingsAtOpeningRead_ = tcgetattr(fd_, &settingsAtOpening_) == 0 &&
                           GetLineSpeed(fd_, speedAtOpening_, inputSpeedAtOpening) == 0;
  if (!txEmpty_.Valid() || !cancel_.Valid() || !abort_.Valid() || !stopReading_.Valid() ||
      !inputTaken_.Valid())
    return EMFILE;
  epoll_.Reset(epoll_create1(EPOLL_CLOEXEC));
  if (!epoll_) return errno;
  // Edge-triggered on the tty: every arrival of input wakes us once, although nothing reads it.
  epoll_event tty{};
  tty.events = EPOLLIN | EPOLLET;
  tty.data.fd = fd_;
  epoll_event tx{};
  tx.events = EPOLLIN;
  tx.data.fd = txEmpty_.WaitFd();
  epoll_event stop{};
  stop.events = EPOLLIN;
  stop.data.fd = cancel_.WaitFd();
  epoll_event taken{};
  taken.events = EPOLLIN;
  taken.data.fd = inputTaken_.WaitFd();
  if (epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, fd_, &tty) != 0 ||
      epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, tx.data.fd, &tx) != 0 ||
      epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, stop.data.fd, &stop) != 0 ||
      epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, taken.data.fd, &taken) != 0)
    return errno;
  readEpoll_.Reset(epoll_create1(EPOLL_CLOEXEC));
  if (!readEpoll_) return errno;
  epoll_event input{};
  input.events = EPOLLIN;
  input.data.fd = fd_;
  epoll_event stopRead{};
  stopRead.events = EPOLLIN;
  stopRead.data.fd = stopReading_.WaitFd();
  if (epoll_ctl(readEpoll_.Get(), EPOLL_CTL_ADD, fd_, &input) != 0 ||
      epoll_ctl(readEpoll_.Get(), EPOLL_CTL_ADD, stopRead.data.fd, &stopRead) != 0)
    return errno;
  return 0;
}

PosixComDevice::~PosixComDevice() {
  if (settingsAtOpeningRead_ && tcsetattr(fd_, TCSANOW, &settingsAtOpening_) == 0)
    SetLineSpeed(fd_, speedAtOpening_);
  // The exclusive mode stays with the tty, not with our descriptor: clear it for the next one.
  if (exclusive_) ioctl(fd_, TIOCNXCL);
}

DeviceStatus PosixComDevice::SetQueueSizes(std::uint32_t inputSize, std::uint32_t) {
  // A tty's queues have the driver's sizes; the input size is kept for the 80 % event.
  inputQueueSize_.store(inputSize);
  return DeviceStatus::Ok();
}

DeviceStatus PosixComDevice::SetLineState(const LineState& state) {
  termios former{};
  if (tcgetattr(fd_, &former) != 0) return DeviceStatus::Failed(errno);
  std::uint32_t formerOut = 0, formerIn = 0;
  if (const int error = GetLineSpeed(fd_, formerOut, formerIn); error != 0)
    return DeviceStatus::Failed(error);
  const DeviceStatus status = ApplyLineState(state, former);
  if (!status) {
    // The tty may have taken part of a refused record (the flags before the read-back found a
    // dropped one, say): put back what the line ran with, so a refusal changes nothing.
    tcsetattr(fd_, TCSANOW, &former);
    SetLineSpeed(fd_, formerOut);
  }
  return status;
}

DeviceStatus PosixComDevice::ApplyLineState(const LineState& state, const termios& former) {
  termios wanted = former;
  if (!ApplyLineStateToTermios(state, wanted)) return DeviceStatus::Failed(EINVAL);
  if (tcsetattr(fd_, TCSANOW, &wanted) != 0) return DeviceStatus::Failed(errno);
  if (const int error = SetLineSpeed(fd_, state.BaudRate); error != 0)
    return DeviceStatus::Failed(error);

  // A driver may drop what it cannot do without a word; that is a refusal too.
  termios actual{};
  if (tcgetattr(fd_, &actual) != 0) return DeviceStatus::Failed(errno);
  if (!TermiosKeptLineState(wanted, actual)) return DeviceStatus::Failed(EINVAL);
  std::uint32_t out = 0, in = 0;
  if (const int error = GetLineSpeed(fd_, out, in); error != 0) return DeviceStatus::Failed(error);
  if (!SpeedClose(state.BaudRate, out) || !SpeedClose(state.BaudRate, in))
    return DeviceStatus::Failed(EINVAL);

  const int dtr = TIOCM_DTR;
  if (ioctl(fd_, WantsDtr(state) ? TIOCMBIS : TIOCMBIC, &dtr) != 0 && !NoModemLines(errno))
    return DeviceStatus::Failed(errno);
  const int rts = TIOCM_RTS;
  if (ioctl(fd_, WantsRts(state) ? TIOCMBIS : TIOCMBIC, &rts) != 0 && !NoModemLines(errno))
    return DeviceStatus::Failed(errno);
  return DeviceStatus::Ok();
}

DeviceStatus PosixComDevice::SetTimeouts(const CommTimeouts& timeouts) {
  timeouts_ = timeouts;  // only writes use them: a read waits as long as its caller asks
  return DeviceStatus::Ok();
}

DeviceStatus PosixComDevice::SetEventMask(TComEvents events) {
  eventMask_.store(events.Bits());
  return DeviceStatus::Ok();
}

void PosixComDevice::CancelWait() { cancel_.Raise(); }

TComEvents PosixComDevice::InputEvents() const {
  TComEvents events{evRxChar};
  int queued = 0;
  const std::uint64_t size = inputQueueSize_.load();
  if (size > 0 && ioctl(fd_, FIONREAD, &queued) == 0 &&
      static_cast<std::uint64_t>(queued) * 10 >= size * 8)
    events += evRx80Full;
  return events;
}

WaitOutcome PosixComDevice::WaitEvents(TComEvents& reported) {
  for (;;) {
    epoll_event ready[4];
    const int n = epoll_wait(epoll_.Get(), ready, 4, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitOutcome::Failed;
    }
    bool stop = false, hungUp = false, input = false, txEmpty = false;
    for (int i = 0; i < n; ++i) {
      const int fd = ready[i].data.fd;
      if (fd == cancel_.WaitFd()) stop = true;
      if (fd == txEmpty_.WaitFd()) txEmpty = true;
      if (fd == inputTaken_.WaitFd() && inputTaken_.Clear()) input = true;
      if (fd == fd_) {
        if (ready[i].events & (EPOLLHUP | EPOLLERR)) hungUp = true;
        if (ready[i].events & EPOLLIN) input = true;
      }
    }
    TComEvents found;
    // On a stop the signal is looked at even when this wake-up did not list it: it may have been
    // raised by a write that ended right before the stop.
    if ((txEmpty || stop) && txEmpty_.Clear()) found += evTxEmpty;
    if (input) found = found | InputEvents();
    found = found & TComEvents::FromBits(eventMask_.load());
    if (stop) {
      reported = found;
      return WaitOutcome::Stopped;
    }
    // A device that hung up stays readable for ever: waiting on would spin.
    if (hungUp) return WaitOutcome::Gone;
    if (!found.Empty()) {
      reported = found;
      return WaitOutcome::Events;
    }
  }
}

void PosixComDevice::CancelRead() {
  readingStopped_.store(true);
  stopReading_.Raise();
}

// The tty runs with VMIN 0 and VTIME 0, so a read with nothing queued returns 0 (or EAGAIN)
// at once; the wait for input is epoll's. A hang-up stays readable for ever (a hung-up tty
// reads 0 bytes): what is still queued is taken, then the read ends as gone rather than spin.
DeviceStatus PosixComDevice::Read(std::uint8_t* into, std::size_t capacity,
                                  std::chrono::milliseconds wait, std::size_t& got) {
  got = 0;
  if (capacity == 0) return DeviceStatus::Ok();
  const Clock::time_point deadline = Clock::now() + std::max(wait, std::chrono::milliseconds(0));
  bool hungUp = false;
  for (;;) {
    if (readingStopped_.load()) return DeviceStatus::Ok();
    const ssize_t n = ::read(fd_, into, capacity);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      if (TComEvents::FromBits(eventMask_.load()).Contains(evRxChar)) inputTaken_.Raise();
      return DeviceStatus::Ok();
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FailedWith(errno);
    if (hungUp) return DeviceStatus::Gone(EIO);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return DeviceStatus::Ok();
    epoll_event ready[2];
    const int count = epoll_wait(readEpoll_.Get(), ready, 2,
                                 static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (count < 0 && errno != EINTR) return DeviceStatus::Failed(errno);
    for (int i = 0; i < count; ++i)
      if (ready[i].data.fd == fd_ && (ready[i].events & (EPOLLHUP | EPOLLERR))) hungUp = true;
  }
}

int PosixComDevice::WriteSome() {
  while (sent_ < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return n < 0 ? errno : EIO;
  }
  return 0;
}

int PosixComDevice::OutputQueued() const {
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

int PosixComDevice::RemainingMs() const {
  if (!deadline_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

std::size_t PosixComDevice::DropQueuedOutput() {
  // Only when something is still queued: on a pseudo-terminal the flush would also drop bytes
  // that have left us but not yet reached the far end.
  const int queued = OutputQueued();
  if (queued <= 0) return 0;
  tcflush(fd_, TCOFLUSH);
  return static_cast<std::size_t>(queued);
}

DeviceStatus PosixComDevice::StartWrite(const std::uint8_t* data, std::size_t size) {
  {
    std::lock_guard lock(writeMutex_);
    writePending_ = true;
    writeAborted_ = false;
    abort_.Clear();
  }
  pending_.assign(data, data + size);
  sent_ = 0;
  deadline_ = WriteDeadline(timeouts_, size, Clock::now());
  if (const int error = WriteSome(); error != 0) return EndWrite(FailedWith(error));
  return DeviceStatus::Ok();
}

DeviceStatus PosixComDevice::EndWrite(DeviceStatus status) {
  {
    std::lock_guard lock(writeMutex_);
    writePending_ = false;
  }
  pending_.clear();
  return status;
}

bool PosixComDevice::WriteAborted() {
  std::lock_guard lock(writeMutex_);
  return writeAborted_;
}

// One loop until the deadline: hand the driver what it takes, and once it holds every byte,
// wait for its queue to drain. Each round waits in one poll for whichever comes first: room in
// the tty (while bytes are left to hand over; XOFF from the far end keeps it full), an abort,
// the deadline, or the next look at what no descriptor signals.
DeviceStatus PosixComDevice::FinishWrite(std::size_t& written) {
  written = 0;
  {
    std::lock_guard lock(writeMutex_);
    if (!writePending_) return DeviceStatus::Ok();
  }
  bool drained = false;
  bool roomReported = false;  // the last wait reported room in the tty
  for (;;) {
    if (WriteAborted()) return EndWrite(DeviceStatus::Failed(ECANCELED));
    const std::size_t before = sent_;
    if (const int error = WriteSome(); error != 0) return EndWrite(FailedWith(error));
    const bool handedOver = sent_ == pending_.size();
    if (handedOver && OutputQueued() == 0) {
      drained = true;
      break;
    }
    const int leftMs = RemainingMs();
    if (leftMs == 0) break;
    // A tty that reported room and took nothing would report it again at once: look later.
    const bool waitForRoom = !handedOver && !(roomReported && sent_ == before);
    const int recheckMs = leftMs < 0 ? kRecheckMs : std::min(leftMs, kRecheckMs);
    // The tty only while waiting for room: a hang-up while its queue drains is not looked for.
    pollfd fds[2] = {{abort_.WaitFd(), POLLIN, 0}, {waitForRoom ? fd_ : -1, POLLOUT, 0}};
    const int n = poll(fds, 2, waitForRoom ? leftMs : recheckMs);
    if (n < 0 && errno != EINTR) return EndWrite(FailedWith(errno));
    if (fds[1].revents & (POLLHUP | POLLERR)) return EndWrite(DeviceStatus::Gone(EIO));
    if (fds[1].revents & POLLNVAL) return EndWrite(DeviceStatus::Failed(EBADF));
    roomReported = n > 0 && (fds[1].revents & POLLOUT) != 0;
  }

  // Drained, or the deadline passed: what is still queued then is dropped, never sent later.
  std::size_t sent = sent_;
  if (!drained) sent -= std::min(sent, DropQueuedOutput());
  if (drained && sent > 0) txEmpty_.Raise();
  written = sent;
  return EndWrite(DeviceStatus::Ok());
}

DeviceStatus PosixComDevice::Purge() {
  {
    std::lock_guard lock(writeMutex_);
    if (writePending_) {
      writeAborted_ = true;
      abort_.Raise();
    }
  }
  int error = 0;
  if (tcflush(fd_, TCIFLUSH) != 0) error = errno;
  if (OutputQueued() > 0 && tcflush(fd_, TCOFLUSH) != 0) error = errno;
  // A tty that hung up has no queues left to discard; refusing here would make the port
  // impossible to close.
  if (GoneError(error)) error = 0;
  return error ? DeviceStatus::Failed(error) : DeviceStatus::Ok();
}

DeviceStatus PosixComDevice::GetModemStatus(ModemLines& lines) {
  lines = {};
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (NoModemLines(errno)) return DeviceStatus::Ok();
    return FailedWith(errno);
  }
  lines.cts = (bits & TIOCM_CTS) != 0;
  lines.dsr = (bits & TIOCM_DSR) != 0;
  lines.ring = (bits & TIOCM_RNG) != 0;
  lines.rlsd = (bits & TIOCM_CD) != 0;
  return DeviceStatus::Ok();
}

class PosixComDeviceLayer final : public ComDeviceLayer {
 public:
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    return PosixComDevice::Open(port, systemCode);
  }
};

}  // namespace

ComDeviceLayer& PlatformDeviceLayer() {
  static PosixComDeviceLayer layer;
  return layer;
}

int AbortedOperationCode() { return ECANCELED; }
int BusyOperationCode() { return EBUSY; }
