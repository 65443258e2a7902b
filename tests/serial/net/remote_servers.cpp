/*
 * Runs real port servers as child processes and puts a proxy in front of them, so that tests can
 * bring about refusals, silence, stalls and resets at will. A server's constructor makes a
 * temporary directory, forks and execs the program, and returns only once its port listens;
 * otherwise it throws. The proxy works on one background thread, which takes a client, connects to
 * the upstream port and copies bytes both ways, applying its faults as they pass. A stop pipe lets
 * the destructor wake and join that thread before the sockets are closed.
 */
#include "remote_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path TempDir(const char* stem) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int ConnectLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = Loopback(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return, where SIGPIPE would end the whole test process.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void ResetAndClose(int fd) {
  // Linger on with a time of zero makes close drop unsent data and send a RST, so the peer sees a
  // broken connection.
  const linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(fd);
}

// A port-option subnegotiation from the server: where it starts and ends in `bytes`.
std::optional<std::pair<std::size_t, std::size_t>> FindAnswer(const std::string& bytes, int command,
                                                              std::size_t from = 0) {
  // A server answers with the client's command number plus 100: command 2 is looked for as 102,
  // byte 0x66. The answer ff fa 2c 66 08 ff f0 at offset 0 gives the pair (0, 7). One whose end is
  // not yet in `bytes` counts as not found.
  const std::string head{'\xff', '\xfa', '\x2c', static_cast<char>(100 + command)};
  const std::size_t start = bytes.find(head, from);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = bytes.find("\xff\xf0", start + head.size());
  if (end == std::string::npos) return std::nullopt;
  return std::make_pair(start, end + 2);
}

}  // namespace

void ServerProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& out) {
  // execv wants writable pointers, so they point into this copy, which must not change afterwards.
  // The strings are built before the fork because the child of a threaded process must not rely on
  // the heap.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const std::string outPath = out.empty() ? "/dev/null" : out.string();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    if (o < 0 || null < 0) _exit(127);
    dup2(null, 0);
    dup2(o, 1);
    dup2(null, 2);
    // Away from the directory of the sources: it holds a folder named like pyserial's package.
    if (chdir("/") != 0) _exit(127);
    // The signal mask outlives both fork and exec, so signals blocked in the calling thread would
    // stay blocked in the server.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
}

void ServerProcess::Stop() {
  // kill with 0 or -1 would signal many processes instead of one child. The -1 set below makes a
  // second call do nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t size = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    close(fd);
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(a.sin_port);
}

bool WaitListening(std::uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    // Looking for the listener in the kernel's table rather than connecting: a connection
    // would take the server's one client place for a moment.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[16];
    snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line))
      if (line.find(std::string("0100007F") + wanted + " 00000000:0000 0A") != std::string::npos)
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

Ser2netServer::Ser2netServer(const std::vector<std::string>& devices, const Ser2netOptions& options)
    : dir_(TempDir("veska-ser2net")), rfc2217_(options.rfc2217) {
  const std::filesystem::path config = dir_ / "ser2net.yaml";
  {
    std::ofstream yaml(config);
    yaml << "%YAML 1.1\n---\n";
    for (std::size_t i = 0; i < devices.size(); ++i) {
      // Asked one after another while none is bound yet: no two alike.
      std::uint16_t port = FreeLoopbackPort();
      while (std::find(ports_.begin(), ports_.end(), port) != ports_.end())
        port = FreeLoopbackPort();
      ports_.push_back(port);
      yaml << "connection: &remote" << i << "\n"
           << "  accepter: " << (options.rfc2217 ? "telnet(rfc2217),tcp" : "tcp") << ",127.0.0.1,"
           << port << "\n"
           << "  connector: serialdev," << devices[i] << "," << options.lineSettings << ",local\n";
      if (!options.extraOptions.empty()) yaml << "  options:\n" << options.extraOptions;
    }
  }
  // With -n ser2net stays in the foreground, so the process forked here is the server itself, the
  // one Stop kills.
  process_.Start(
      {"/usr/sbin/ser2net", "-n", "-c", config.string(), "-P", (dir_ / "ser2net.pid").string()});
  for (std::uint16_t port : ports_)
    if (!WaitListening(port, std::chrono::seconds(10)))
      throw std::runtime_error("ser2net did not start listening");
}

std::string Ser2netServer::Url(std::size_t device) const {
  return std::string(rfc2217_ ? "rfc2217" : "socket") +
         "://127.0.0.1:" + std::to_string(Port(device));
}

PyserialServer::PyserialServer(const std::string& device) : dir_(TempDir("veska-pyserial")) {
  const std::filesystem::path out = dir_ / "port";
  process_.Start({"/usr/bin/python3", VESKA_RFC2217_SERVER_SCRIPT, device}, out);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    std::ifstream in(out);
    int port = 0;
    // Fails while the file is missing or still empty; the loop then tries again after 20 ms.
    if (in >> port && port > 0) {
      port_ = static_cast<std::uint16_t>(port);
      if (WaitListening(port_, std::chrono::seconds(5))) return;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("the pyserial RFC 2217 server did not start");
}

std::string PyserialServer::Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

FaultProxy::FaultProxy(std::uint16_t upstream, const Faults& faults)
    : upstream_(upstream), faults_(faults) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (!faults_.stallAt.empty()) {
    // A small window, so a proxy that stops reading closes it soon.
    const int small = 4096;
    // Set before listen, because accepted sockets inherit the size and the window scale is settled
    // in the handshake.
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  sockaddr_in a = Loopback(0);
  socklen_t size = sizeof a;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener_, 4) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    throw std::runtime_error("the proxy cannot listen");
  port_ = ntohs(a.sin_port);
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultProxy::~FaultProxy() {
  // Nobody reads this byte, so the pipe stays readable: it ends a Serve in progress and then the
  // AcceptLoop that called it. The descriptors are closed after the join, when the thread no
  // longer uses them.
  char b = 1;
  (void)!write(stopPipe_[1], &b, 1);
  acceptor_.join();
  close(listener_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

std::string FaultProxy::Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

void FaultProxy::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) Serve(client);
  }
}

void FaultProxy::Serve(int client) {
  const int server = ConnectLoopback(upstream_);
  if (server < 0) {
    close(client);
    return;
  }
  const int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::string fromClient;  // everything the client sent, for the markers
  std::size_t forwarded = 0;
  bool stalled = false;
  std::optional<Clock::time_point> notifyAt;
  const std::string maskRequest{'\xff', '\xfa', '\x2c', '\x0a'};
  std::size_t masksSeen = 0;
  for (;;) {
    int timeout = -1;
    // Rounded up, as 0.4 ms cut to 0 would make poll spin until the time comes. A time already
    // past must give 0, since a negative timeout waits without end.
    if (notifyAt)
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::ceil<std::chrono::milliseconds>(*notifyAt - Clock::now()).count()));
    // poll skips a negative descriptor, so a stalled client is no longer read and its window
    // closes, while the server's bytes still flow back.
    pollfd fds[3] = {
        {stalled ? -1 : client, POLLIN, 0}, {server, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 3, timeout) < 0) continue;
    if (fds[2].revents) break;
    if (notifyAt && Clock::now() >= *notifyAt) {
      notifyAt.reset();
      // A line-state notice, 0x6a being 100 + 6. Its value 0x60 is 0x40 and 0x20, transmit shift
      // register and holding register empty.
      SendAll(client, std::string{'\xff', '\xfa', '\x2c', '\x6a', '\x60', '\xff', '\xf0'});
    }
    char buf[4096];
    if (fds[0].revents) {
      const ssize_t n = read(client, buf, sizeof buf);
      if (n <= 0) break;
      fromClient.append(buf, static_cast<std::size_t>(n));
      std::size_t upTo = fromClient.size();
      bool reset = false;
      if (!faults_.resetAt.empty()) {
        if (const std::size_t at = fromClient.find(faults_.resetAt); at != std::string::npos) {
          // The marker itself is withheld: with "CUT", the line "20 PRINT CUT" reaches the server
          // as "20 PRINT ".
          upTo = at;
          reset = true;
        }
      }
      if (!faults_.stallAt.empty()) {
        if (const std::size_t at = fromClient.find(faults_.stallAt); at != std::string::npos) {
          // Here the marker still goes through: "START" at offset 40 gives 45, and what follows
          // never reaches the server.
          upTo = std::min(upTo, at + faults_.stallAt.size());
          stalled = true;
        }
      }
      // A marker split over two reads can put the cut before bytes already passed on; the
      // subtraction below would then wrap around.
      if (upTo > forwarded) {
        SendAll(server, std::string_view(fromClient).substr(forwarded, upTo - forwarded));
        forwarded = upTo;
      }
      if (reset) {
        ResetAndClose(client);
        // The server passes on what it got before its own connection goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        close(server);
        return;
      }
      if (faults_.txEmptyAfter.count() > 0) {
        for (std::size_t at = fromClient.find(maskRequest); at != std::string::npos;
             at = fromClient.find(maskRequest, at + 1)) {
          // masksSeen is one past the offset of the last request answered. All of fromClient is
          // searched again on each read, so a request at offset 30 leaves 31 here and is not
          // answered twice.
          if (at < masksSeen) continue;
          masksSeen = at + 1;
          SendAll(client, std::string{'\xff', '\xfa', '\x2c', '\x6e', '\x40', '\xff', '\xf0'});
        }
        // Each read from the client sets the time anew: at 400 ms, two pieces 100 ms apart bring
        // one report, 400 ms after the second.
        notifyAt = Clock::now() + faults_.txEmptyAfter;
      }
    }
    if (fds[1].revents) {
      const ssize_t n = read(server, buf, sizeof buf);
      if (n <= 0) break;
      std::string bytes(buf, static_cast<std::size_t>(n));
      if (faults_.rewriteCommand != 0) {
        // Seven bytes are four of head, one of value and two of tail, so only one-byte answers
        // change: command 2 with value 7 turns ff fa 2c 66 08 ff f0 into ff fa 2c 66 07 ff f0. A
        // four-byte baud rate passes as it is.
        for (auto found = FindAnswer(bytes, faults_.rewriteCommand); found;
             found = FindAnswer(bytes, faults_.rewriteCommand, found->second))
          if (found->second - found->first == 7)
            bytes[found->first + 4] = static_cast<char>(faults_.rewriteValue);
      }
      if (faults_.silenceCommand != 0) {
        while (auto found = FindAnswer(bytes, faults_.silenceCommand))
          bytes.erase(found->first, found->second - found->first);
      }
      if (!SendAll(client, bytes)) break;
    }
  }
  ResetAndClose(client);
  close(server);
}
