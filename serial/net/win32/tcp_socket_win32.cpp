// TCP on Windows: Winsock, non-blocking sockets and WSAPoll. Winsock is started per connection
// (WSAStartup counts its users), so no global set-up is needed.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "serial/net/tcp_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
// The longest single poll while connecting, and so roughly how long a stop request can go
// unnoticed.
constexpr auto kStopSlice = std::chrono::milliseconds(50);

SOCKET Handle(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Pairs each successful WSAStartup with one WSACleanup. Connect holds it while trying; on success
// Keep hands the duty to the TcpSocket, on every other return the destructor does it.
struct WinsockUser {
  bool started = false;
  WinsockUser() {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  void Keep() { started = false; }  // the connection's destructor ends it
  ~WinsockUser() {
    if (started) WSACleanup();
  }
};

// Waits for one address and returns 0 or the Winsock code that ended the attempt. A stop is told
// by the stopped flag, as its code, WSAECONNABORTED, can also come from a real failure.
int ConnectOne(SOCKET s, const addrinfo& address, Clock::time_point deadline,
               const std::function<bool()>& stop, bool& stopped) {
  if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return 0;
  const int started = WSAGetLastError();
  // On a non-blocking socket these codes mean the connection is under way; any other is final for
  // this address.
  if (started != WSAEWOULDBLOCK && started != WSAEINPROGRESS) return started;
  for (;;) {
    if (stop && stop()) {
      stopped = true;
      return WSAECONNABORTED;
    }
    // Rounded up so that a remaining fraction of a millisecond still gets a poll instead of ending
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return WSAETIMEDOUT;
    WSAPOLLFD p{};
    p.fd = s;
    p.events = POLLWRNORM;
    const int n = WSAPoll(&p, 1, static_cast<INT>(std::min(left, kStopSlice).count()));
    if (n == SOCKET_ERROR) return WSAGetLastError();
    if (n > 0) {
      int error = 0;
      int size = sizeof error;
      // Readiness alone does not mean success; the outcome of the attempt is read from the socket.
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return WSAGetLastError();
      // A refused connection is reported as an error event with the code in SO_ERROR.
      if (error == 0 && (p.revents & (POLLERR | POLLHUP))) return WSAECONNREFUSED;
      return error;
    }
  }
}

}  // namespace

std::unique_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds limit,
                                              const std::function<bool()>& stop,
                                              ConnectFailure& failure) {
  // Declared before the address list's guard, so it is destroyed after it: the list is freed while
  // Winsock is still running.
  WinsockUser winsock;
  if (!winsock.started) {
    failure = {ConnectFailure::Kind::Other, WSASYSNOTREADY};
    return nullptr;
  }
  // Shared by the lookup and all addresses, so time spent on one leaves less for the next.
  const Clock::time_point deadline = Clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    failure = {ConnectFailure::Kind::NameNotFound, rc};
    return nullptr;
  }
  const struct Freed {
    addrinfo* list;
    ~Freed() { freeaddrinfo(list); }
  } freed{found};
  // Reported only when no address was tried; later failures replace it, and the last one reaches
  // the caller.
  failure = {ConnectFailure::Kind::NameNotFound, WSAHOST_NOT_FOUND};
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      failure = {ConnectFailure::Kind::Other, WSAGetLastError()};
      continue;
    }
    u_long nonBlocking = 1;
    // Set before connecting, so that connect returns at once and the stop flag can be asked; Send
    // and Receive also depend on it, because they pass no flag for it per call.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    bool stopped = false;
    const int error = ConnectOne(s, *a, deadline, stop, stopped);
    if (error == 0) {
      BOOL on = TRUE;
      // Turns off the coalescing of small writes, so a short line leaves without waiting for more
      // data.
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
      failure = {};
      // From here the Winsock start belongs to the returned object, whose destructor calls
      // WSACleanup; without this it would be ended twice.
      winsock.Keep();
      return std::unique_ptr<TcpSocket>(new TcpSocket(static_cast<std::intptr_t>(s)));
    }
    closesocket(s);
    // A stop ends the search here instead of going on to the next address.
    if (stopped) {
      failure = {ConnectFailure::Kind::Stopped, WSAECONNABORTED};
      return nullptr;
    }
    if (error == WSAECONNREFUSED)
      failure = {ConnectFailure::Kind::Refused, error};
    else if (error == WSAETIMEDOUT)
      failure = {ConnectFailure::Kind::TimedOut, error};
    else
      failure = {ConnectFailure::Kind::Other, error};
    // Leaves the loop with this address's own reason instead of starting another attempt with no
    // time left.
    if (Clock::now() >= deadline) break;
  }
  return nullptr;
}

TcpSocket::~TcpSocket() {
  // The socket is closed first, as it needs Winsock running; the cleanup then gives back the start
  // that Connect kept.
  closesocket(Handle(handle_));
  WSACleanup();
}

// Winsock takes the length as an int, so one call offers at most 1 << 20 bytes (1,048,576). Of a 3
// MiB buffer at least two thirds remain, and the caller sends on from the returned count.
long TcpSocket::Send(const char* data, std::size_t size, int& error) {
  error = 0;
  const int n =
      ::send(Handle(handle_), data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
  if (n != SOCKET_ERROR) return n;
  const int code = WSAGetLastError();
  if (code == WSAEWOULDBLOCK) return 0;
  error = code;
  return -1;
}

long TcpSocket::Receive(char* into, std::size_t capacity, int& error) {
  error = 0;
  const int n =
      ::recv(Handle(handle_), into, static_cast<int>(std::min<std::size_t>(capacity, 1 << 20)), 0);
  if (n != SOCKET_ERROR) return n;
  const int code = WSAGetLastError();
  // WSAEWOULDBLOCK leaves error at 0: nothing has arrived yet. A return of 0 is different, the
  // peer's orderly close.
  if (code != WSAEWOULDBLOCK) error = code;
  return -1;
}

int TcpSocket::Wait(bool read, bool write, std::chrono::milliseconds limit, Readiness& ready,
                    int& error) {
  ready = {};
  error = 0;
  WSAPOLLFD p{};
  p.fd = Handle(handle_);
  p.events = static_cast<SHORT>((read ? POLLRDNORM : 0) | (write ? POLLWRNORM : 0));
  // WSAPoll waits without end on a negative timeout, so a limit below zero becomes an immediate
  // look.
  const int n = WSAPoll(&p, 1, static_cast<INT>(std::max<long long>(0, limit.count())));
  if (n == SOCKET_ERROR) {
    error = WSAGetLastError();
    return -1;
  }
  // Hang-up and error are reported unasked and count as readable, so a following Receive finds the
  // close or the code.
  ready.readable = (p.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
  ready.writable = (p.revents & (POLLWRNORM | POLLERR)) != 0;
  return n;
}

// Windows does not say how much of the send queue the peer has acknowledged on every version.
std::size_t TcpSocket::Unacknowledged() const { return 0; }

// Only sending ends; what the peer still sends can be received.
void TcpSocket::ShutdownSend() { ::shutdown(Handle(handle_), SD_SEND); }

void TcpSocket::Shutdown() { ::shutdown(Handle(handle_), SD_BOTH); }

void TcpSocket::ResetOnClose() {
  // On with zero seconds: closesocket then resets the connection and drops unsent data.
  const linger reset{1, 0};
  setsockopt(Handle(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
             sizeof reset);
}

// WSAESHUTDOWN, the code for using a direction already shut down, counts as lost as well.
bool TcpSocket::LostConnection(int error) {
  return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAENOTCONN ||
         error == WSAESHUTDOWN || error == WSAETIMEDOUT || error == WSAENETRESET ||
         error == WSAEHOSTUNREACH || error == WSAENETUNREACH;
}

int TcpSocket::ResetCode() { return WSAECONNRESET; }
