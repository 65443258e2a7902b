// TCP on Linux: non-blocking sockets, poll, and the send queue's unacknowledged bytes (SIOCOUTQ).
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "serial/net/tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
// How often a wait looks at the stop flag.
constexpr auto kStopSlice = std::chrono::milliseconds(50);

// The class keeps its handle as an intptr_t so one header serves both platforms; here it holds a
// plain descriptor.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// One address: 0, or the errno that ended the attempt; ETIMEDOUT when the time ran out.
int ConnectOne(int fd, const addrinfo& address, Clock::time_point deadline,
               const std::function<bool()>& stop, bool& stopped) {
  // A non-blocking connect normally returns at once with EINPROGRESS. Any other errno is final for
  // this address, and 0 means it connected immediately.
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    // Asked before the clock is checked and again after each poll slice, so a stop wins over a
    // timeout that falls in the same round.
    if (stop && stop()) {
      stopped = true;
      return ECANCELED;
    }
    // Rounded up, so 0.4 ms left still polls for 1 ms instead of counting as expired; zero or less
    // means the deadline has really passed.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    // Sleeps no longer than one slice so that stop is asked again soon: with 120 ms left, the
    // waits are about 50, 50 and 20 ms.
    const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kStopSlice).count()));
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) {
      int error = 0;
      socklen_t size = sizeof error;
      // The poll wakes for a failed attempt as well as a successful one. SO_ERROR tells them
      // apart: 0 is connected, anything else is the errno of the failure.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
      return error;
    }
  }
}

}  // namespace

std::unique_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds limit,
                                              const std::function<bool()>& stop,
                                              ConnectFailure& failure) {
  // One deadline covers the lookup and all addresses together. With a limit of 5000 ms, if lookup
  // and first address use 3000, the rest share 2000.
  const Clock::time_point deadline = Clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    // For EAI_SYSTEM the real cause is in errno; the other results are the resolver's own codes, a
    // different number range, which the kind NameNotFound marks.
    failure = {rc == EAI_SYSTEM ? ConnectFailure::Kind::Other : ConnectFailure::Kind::NameNotFound,
               rc == EAI_SYSTEM ? errno : rc};
    return nullptr;
  }
  // Frees the resolver's list on every return below, including those from inside the loop.
  const struct Freed {
    addrinfo* list;
    ~Freed() { freeaddrinfo(list); }
  } freed{found};
  // Stands only if the loop makes no attempt; each address that fails overwrites it, so the caller
  // sees the reason of the last one tried.
  failure = {ConnectFailure::Kind::NameNotFound, EAI_NONAME};
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      // This address cannot even get a socket, for instance because its family is not supported
      // here; the next one may still work.
      failure = {ConnectFailure::Kind::Other, errno};
      continue;
    }
    bool stopped = false;
    const int error = ConnectOne(fd, *a, deadline, stop, stopped);
    if (error == 0) {
      // Lines are small and each is waited for: no delay for coalescing.
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // Clears the reason an earlier address may have left, so success reports Kind::None.
      failure = {};
      return std::unique_ptr<TcpSocket>(new TcpSocket(fd));
    }
    ::close(fd);
    // Checked before the error is sorted into kinds: a stop ends the whole search, while other
    // failures move on to the next address.
    if (stopped) {
      failure = {ConnectFailure::Kind::Stopped, ECANCELED};
      return nullptr;
    }
    if (error == ECONNREFUSED)
      failure = {ConnectFailure::Kind::Refused, error};
    else if (error == ETIMEDOUT)
      failure = {ConnectFailure::Kind::TimedOut, error};
    else
      failure = {ConnectFailure::Kind::Other, error};
    // With the time used up, another attempt could only replace this address's real reason, such
    // as Refused, with a timeout.
    if (Clock::now() >= deadline) break;
  }
  return nullptr;
}

TcpSocket::~TcpSocket() { ::close(Fd(handle_)); }

long TcpSocket::Send(const char* data, std::size_t size, int& error) {
  error = 0;
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would end
    // the process by default. The count may be less than size, and the caller keeps the rest.
    const ssize_t n = ::send(Fd(handle_), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    // A peer that closed the connection: one code for it, whichever call notices first.
    error = errno == EPIPE ? ECONNRESET : errno;
    return -1;
  }
}

long TcpSocket::Receive(char* into, std::size_t capacity, int& error) {
  error = 0;
  for (;;) {
    const ssize_t n = ::recv(Fd(handle_), into, capacity, MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // An empty queue leaves error at 0, which is how the caller tells "nothing yet" from a
    // failure, as both return -1.
    if (errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
    return -1;
  }
}

int TcpSocket::Wait(bool read, bool write, std::chrono::milliseconds limit, Readiness& ready,
                    int& error) {
  ready = {};
  error = 0;
  pollfd p{Fd(handle_), static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
  // A negative timeout would make poll wait forever, so it is raised to 0, which only looks and
  // returns.
  const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, limit.count())));
  if (n < 0) {
    // A signal ends the wait early and looks like a timeout, so 0 does not prove that the whole
    // limit has passed.
    if (errno == EINTR) return 0;
    error = errno;
    return -1;
  }
  // poll reports hang-up and error even when not asked for. They count as readable so that the
  // next Receive picks up the close or the error code.
  ready.readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  ready.writable = (p.revents & (POLLOUT | POLLERR)) != 0;
  return n;
}

std::size_t TcpSocket::Unacknowledged() const {
  int queued = 0;
  if (ioctl(Fd(handle_), SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

void TcpSocket::ShutdownSend() { ::shutdown(Fd(handle_), SHUT_WR); }

void TcpSocket::Shutdown() { ::shutdown(Fd(handle_), SHUT_RDWR); }

void TcpSocket::ResetOnClose() {
  // Linger on with a time of zero makes close discard the send queue and reset the connection.
  const linger reset{1, 0};
  setsockopt(Fd(handle_), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

// ETIMEDOUT belongs here too: on an established connection it means the peer stopped answering.
bool TcpSocket::LostConnection(int error) {
  return error == ECONNRESET || error == EPIPE || error == ECONNABORTED || error == ENOTCONN ||
         error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH;
}

// The same code Send reports in place of EPIPE.
int TcpSocket::ResetCode() { return ECONNRESET; }
