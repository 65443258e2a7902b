// The socket calls of the network device: one TCP connection, non-blocking. One implementation
// per platform (posix/, win32/ on Winsock); nothing else in the program includes a socket header.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Why a connection could not be made.
struct ConnectFailure {
  enum class Kind { None, NameNotFound, Refused, TimedOut, Stopped, Other };
  Kind kind = Kind::None;
  int systemCode = 0;  // errno / WSA code; the resolver's own code for NameNotFound
};

class TcpSocket {
 public:
  // Resolves the host and connects to the first address that answers, within `limit` in all.
  // `stop` (may be empty) is asked while waiting: once it says yes the attempt ends as Stopped.
  static std::unique_ptr<TcpSocket> Connect(const std::string& host, std::uint16_t port,
                                            std::chrono::milliseconds limit,
                                            const std::function<bool()>& stop,
                                            ConnectFailure& failure);
  ~TcpSocket();  // closes; queued bytes still go out unless Reset was called
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Hands over what the system takes now: the count (0 when its buffer is full), or -1 with the
  // code in `error`.
  long Send(const char* data, std::size_t size, int& error);
  // What has arrived: the count, 0 when the peer closed the connection, -1 with `error` (0 when
  // nothing is there yet).
  long Receive(char* into, std::size_t capacity, int& error);

  struct Readiness {
    bool readable = false;  // data, the peer's close, or an error is waiting
    bool writable = false;
  };
  // Waits up to `limit` for one of the two asked; -1 with the code on failure.
  int Wait(bool read, bool write, std::chrono::milliseconds limit, Readiness& ready, int& error);

  // Bytes handed over that the peer has not acknowledged yet; 0 where the system does not tell.
  std::size_t Unacknowledged() const;
  // Ends our direction once what is queued has gone: the peer reads the end after our last byte.
  void ShutdownSend();
  // Ends both directions: a thread waiting to read wakes up (on Linux at once).
  void Shutdown();
  // The close that follows drops what is still queued, with a reset, instead of sending it.
  void ResetOnClose();

  // The codes with which a connection that the peer closed or reset fails.
  static bool LostConnection(int error);
  // The system's code for a connection reset by the peer (ECONNRESET, WSAECONNRESET).
  static int ResetCode();

 private:
  explicit TcpSocket(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};
