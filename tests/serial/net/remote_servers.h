// Real port servers for the remote-port tests, started on loopback by the test itself in front
// of a pseudo-terminal: ser2net (Debian's package; a YAML of the test's own) and pyserial's
// RFC 2217 PortManager (rfc2217_server.py). And a fault-injecting proxy of our own for what
// neither server does on request: dropping a connection mid-line, stalling, refusing or not
// answering a setting, reporting the line state.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A child process that is killed and reaped with its owner.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  // Starts argv[0] (a full path); stdout to `out` when given, else /dev/null.
  void Start(const std::vector<std::string>& argv, const std::filesystem::path& out = {});
  void Stop();

 private:
  pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
std::uint16_t FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port; false when the time is up.
bool WaitListening(std::uint16_t port, std::chrono::milliseconds limit);

struct Ser2netOptions {
  bool rfc2217 = true;         // telnet(rfc2217) accepter, else raw tcp
  std::string extraOptions{};  // more accepter options, e.g. "kickolduser" (YAML lines)
  std::string lineSettings = "9600n81";
};

// One ser2net process; each device its own connection on a port of its own.
class Ser2netServer {
 public:
  Ser2netServer(const std::string& device, const Ser2netOptions& options = {})
      : Ser2netServer(std::vector<std::string>{device}, options) {}
  Ser2netServer(const std::vector<std::string>& devices, const Ser2netOptions& options);
  std::uint16_t Port(std::size_t device = 0) const { return ports_.at(device); }
  // rfc2217://127.0.0.1:PORT or socket://127.0.0.1:PORT
  std::string Url(std::size_t device = 0) const;

 private:
  std::filesystem::path dir_;
  std::vector<std::uint16_t> ports_;
  bool rfc2217_ = true;
  ServerProcess process_;
};

class PyserialServer {
 public:
  explicit PyserialServer(const std::string& device);
  std::uint16_t Port() const { return port_; }
  std::string Url() const;

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  ServerProcess process_;
};

// Sits between the client and a server on loopback, one connection at a time, and does to the
// stream what the test asks.
class FaultProxy {
 public:
  struct Faults {
    // Client to server: once this text has passed, the connection is reset (what came before
    // it is forwarded, the text itself is not).
    std::string resetAt{};
    // Client to server: once this text has passed, the proxy stops reading from the client.
    std::string stallAt{};
    // Server to client: a port-option answer to this command (1..12) gets this value instead.
    int rewriteCommand = 0;
    std::uint8_t rewriteValue = 0;
    // Server to client: answers to this command are dropped.
    int silenceCommand = 0;
    // The proxy answers the line-state mask itself and reports "transmit shift register empty"
    // this long after each piece of data it forwards (0: off).
    std::chrono::milliseconds txEmptyAfter{0};
  };
  FaultProxy(std::uint16_t upstream, const Faults& faults);
  ~FaultProxy();
  std::uint16_t Port() const { return port_; }
  std::string Url() const;

 private:
  void AcceptLoop();
  void Serve(int client);

  std::uint16_t upstream_;
  Faults faults_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  int stopPipe_[2] = {-1, -1};
  std::thread acceptor_;
};
