/*
 * Holds the far end of a pseudo-terminal and collects what arrives there on a recorder thread. The
 * thread sleeps in poll on the master and a stop pipe, and a byte in that pipe ends it. The
 * recorded chunks are shared under the mutex and handed out as copies. The descriptors and the
 * thread object have no lock, so starting, stopping and hanging up must not overlap.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw std::runtime_error("posix_openpt failed");
  char name[128];
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw std::runtime_error("cannot set up the pseudo-terminal slave");
  }
  slavePath_ = name;
  // Without any slave open the master reads EIO; one kept open makes the line stay up between
  // the port's openings, as a cable does.
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveKeeper_ >= 0) {
    termios t{};
    if (tcgetattr(slaveKeeper_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slaveKeeper_, TCSANOW, &t);
    }
  }
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

PtyPair::~PtyPair() {
  StopRecording();
  if (master_ >= 0) ::close(master_);
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

void PtyPair::StartRecording() {
  // A second call while recording changes nothing, and a restart adds to the chunks already held.
  if (recorder_.joinable()) return;
  recorder_ = std::thread([this] { RecordLoop(); });
}

void PtyPair::StopRecording() {
  if (!recorder_.joinable()) return;
  char b = 1;
  (void)!::write(stopPipe_[1], &b, 1);
  recorder_.join();
  char drain[16];
  // Empty the pipe so a later StartRecording is not stopped at once.
  int flags = fcntl(stopPipe_[0], F_GETFL);
  // The recorder polls the pipe without reading it, so the stop byte is still inside. The write
  // end stays open, so a blocking read would wait forever once the pipe is empty.
  fcntl(stopPipe_[0], F_SETFL, flags | O_NONBLOCK);
  while (::read(stopPipe_[0], drain, sizeof drain) > 0) {
  }
  fcntl(stopPipe_[0], F_SETFL, flags);
}

void PtyPair::RecordLoop() {
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the data: bytes still queued in the master when the stop comes are not
    // recorded.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        chunks_.push_back({Clock::now(), std::string(buf, static_cast<std::size_t>(n))});
        continue;
      }
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // No slave open at the moment; look again shortly rather than spin.
      pollfd stop{stopPipe_[0], POLLIN, 0};
      // Waiting on the stop pipe instead of sleeping lets a stop end the 5 ms pause at once.
      if (poll(&stop, 1, 5) > 0) return;
    }
  }
}

std::string PtyPair::Received() const {
  std::lock_guard lock(mutex_);
  std::string all;
  for (const Chunk& c : chunks_) all += c.bytes;
  return all;
}

std::vector<PtyPair::Chunk> PtyPair::Chunks() const {
  std::lock_guard lock(mutex_);
  return chunks_;
}

std::string PtyPair::WaitForBytes(std::size_t n, std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  for (;;) {
    std::string got = Received();
    // The bytes are fetched before the clock is asked, so even a limit of zero returns what is
    // there. The result can be shorter than n after a time-out, or longer.
    if (got.size() >= n || Clock::now() >= end) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PtyPair::SendFromDevice(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("write to the pseudo-terminal master failed");
    }
    done += static_cast<std::size_t>(n);
  }
}

void PtyPair::HangUp() {
  // The recorder polls master_, so it has to end before that descriptor is closed. The -1 values
  // then keep the destructor from closing the same numbers again.
  StopRecording();
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  slaveKeeper_ = -1;
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}
