/*
 * Plays the far end of a PtyPair in two ways: as a scripted machine that stores lines, with set
 * delays and losses, and as a relay to a bwbasic process on a second pseudo-terminal. Each runs
 * one thread that reads the pair's master until its stop pipe gets a byte, and shares its results
 * with the test under a mutex. The pair must outlive the device and must not be recording
 * meanwhile, or the two readers would split the bytes between them.
 */
#include "simulated_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Carries on after partial writes and waits in steps of up to 100 ms while a non-blocking
// descriptor is full. Other errors, apart from an interruption, end it quietly with the rest
// unsent, so a hang-up throws nothing into the calling thread.
void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Rounds up, since 0.4 ms cut down to 0 would make poll return at once over and over until the
// time came. A time already past gives 0, because a negative value would make poll wait without
// limit.
int MsUntil(Clock::time_point t) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// ---- the simulated machine ----

SimulatedDevice::SimulatedDevice(PtyPair& line, Options options)
    : line_(line), options_(std::move(options)) {
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  thread_ = std::thread([this] { Loop(); });
}

SimulatedDevice::~SimulatedDevice() {
  char b = 1;
  (void)!::write(stopPipe_[1], &b, 1);
  thread_.join();
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

void SimulatedDevice::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  WriteAll(line_.MasterFd(), bytes);
  // Locked only after the write, so a full line does not hold up the getters.
  std::lock_guard lock(mutex_);
  sent_ += bytes;
}

void SimulatedDevice::Loop() {
  bool busy = false;
  Clock::time_point busyUntil{};
  std::size_t column = 0;  // of the character coming next, from 1
  for (;;) {
    pollfd fds[2] = {{line_.MasterFd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // While a line is being stored, poll wakes at busyUntil even without input, so that the prompt
    // goes out on time.
    const int n = poll(fds, 2, busy ? MsUntil(busyUntil) : -1);
    if (n < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (busy && Clock::now() >= busyUntil) {
      busy = false;
      // Stored: the line end goes back only now, then the prompt.
      Send((options_.echo ? std::string("\r\n") : std::string()) + options_.prompt);
    }
    if (!(fds[0].revents & POLLIN)) {
      // A hang-up is reported by poll at once each time, so without this pause the loop would
      // spin.
      if (fds[0].revents & (POLLHUP | POLLERR))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(line_.MasterFd(), buffer, sizeof buffer);
    if (got <= 0) continue;
    std::string answer;
    {
      std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < got; ++i) {
        const char c = buffer[i];
        received_ += c;
        // The end mark is no typed character: it always arrives, so a test can tell the end.
        if (c == '\x1A') {
          // Set before the onEnd answer is sent, so WaitForEnd can return before that answer is on
          // the line.
          endSeen_ = true;
          answer += options_.onEnd;
          continue;
        }
        // The clock is asked for each character, as the storing time can run out in the middle of
        // a buffer. If "AB\rCD\r\n" comes at once with a long store time, AB is stored, C, D and
        // the second CR are dropped (3), and the LF is not counted.
        if (busy && Clock::now() < busyUntil) {
          if (c != '\n') ++dropped_;
          continue;
        }
        if (c == '\n') continue;
        if (c == '\r') {
          stored_.push_back(current_);
          current_.clear();
          ++lineNumber_;
          column = 0;
          // Adds up the configured times, not measured ones: three lines at 20 ms give 60 ms.
          storing_ += options_.storeTime;
          if (options_.storeTime.count() > 0) {
            busy = true;
            busyUntil = Clock::now() + options_.storeTime;
          } else {
            answer += (options_.echo ? std::string("\r\n") : std::string()) + options_.prompt;
          }
          continue;
        }
        ++column;
        // Dropped characters do not move the column. With loseColumn 3 on the chosen line, "ABCD"
        // is stored as "ABD"; the C is neither echoed nor counted as dropped.
        if (lineNumber_ == options_.loseLine && column == options_.loseColumn) continue;
        current_ += c;
        if (options_.echo) answer += c;
      }
    }
    // Send takes the mutex itself, so it is called after the block above has released it.
    Send(answer);
  }
}

std::vector<std::string> SimulatedDevice::Stored() const {
  std::lock_guard lock(mutex_);
  return stored_;
}
std::size_t SimulatedDevice::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}
std::string SimulatedDevice::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}
std::string SimulatedDevice::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}
std::chrono::milliseconds SimulatedDevice::StoringTime() const {
  std::lock_guard lock(mutex_);
  return storing_;
}
bool SimulatedDevice::WaitForEnd(std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  // A limit of zero returns false without looking at the mark.
  while (Clock::now() < end) {
    {
      std::lock_guard lock(mutex_);
      if (endSeen_) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// ---- the BASIC interpreter ----

BasicDevice::BasicDevice(PtyPair& line) : line_(line) {
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  termios t{};
  cfmakeraw(&t);
  // A line discipline as a terminal's, but CR is ignored: LF alone ends a line.
  t.c_iflag = IGNCR;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ECHOE | ECHOK;
  t.c_cflag = CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VEOF] = 4;
  t.c_cc[VERASE] = 0x7F;
  cfsetspeed(&t, B115200);
  // The child gets the slave as its terminal and standard streams. Handing the settings over here
  // puts them in force before the interpreter starts.
  pid_ = forkpty(&basicMaster_, nullptr, &t, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    execlp("bwbasic", "bwbasic", static_cast<char*>(nullptr));
    // Reached only when bwbasic cannot be started. The child is a copy of the test process, so it
    // leaves without running that process's exit handlers or flushing its buffers.
    _exit(127);
  }
  fcntl(basicMaster_, F_SETFD, FD_CLOEXEC);
  relay_ = std::thread([this] { Relay(); });
}

BasicDevice::~BasicDevice() {
  char b = 1;
  (void)!::write(stopPipe_[1], &b, 1);
  relay_.join();
  // The interpreter is killed only once the relay has stopped using its terminal; waitpid then
  // reaps it so that no zombie stays behind.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  ::close(basicMaster_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

void BasicDevice::Relay() {
  for (;;) {
    pollfd fds[3] = {
        {line_.MasterFd(), POLLIN, 0}, {basicMaster_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0 && errno != EINTR) return;
    if (fds[2].revents) return;
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(line_.MasterFd(), buffer, sizeof buffer);
      // The transfer's 0x1A would be the terminal's "suspend" character nowhere here, but it
      // is no BASIC either: the interpreter gets the lines only.
      std::string bytes(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      std::erase(bytes, '\x1A');
      WriteAll(basicMaster_, bytes);
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Readable data comes before the hang-up check, so the last output of an ending interpreter is
    // still passed on.
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(basicMaster_, buffer, sizeof buffer);
      if (n > 0) {
        const std::string bytes(buffer, static_cast<std::size_t>(n));
        // Passed on before it is noted: once a test sees it in Output(), the port can read it.
        WriteAll(line_.MasterFd(), bytes);
        std::lock_guard lock(mutex_);
        output_ += bytes;
      }
    } else if (fds[1].revents & (POLLHUP | POLLERR)) {
      return;  // the interpreter has ended
    }
  }
}

std::string BasicDevice::Output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

bool BasicDevice::WaitForOutput(const std::string& text, std::size_t from,
                                std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    {
      std::lock_guard lock(mutex_);
      // Only a match starting at from or later counts: in "OK OK", from 1 finds the second OK at
      // 3, while from 4 finds none.
      if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Goes straight to the interpreter's terminal, past the serial line. That terminal echoes, so the
// typed text also comes back through the relay to the port and into Output().
void BasicDevice::Type(const std::string& line) { WriteAll(basicMaster_, line + "\n"); }
