/*
 * Drives the far end server over one TCP connection: a method sends a one-line command through
 * Call, blocks until the one-line reply is in, and decodes its hex fields where it has them. The
 * constructor connects and the destructor closes the socket; the static methods only read the
 * environment. OpenLine, OpenSlowMachine and OpenBasic each put a fresh line behind the port, so
 * one of them comes before the calls that ask about that line. Bytes read past a reply's newline
 * wait in buffer_ for the next Call.
 */
#include "far_end.h"
#include "far_end_hex.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

struct WinsockStartup {
  WinsockStartup() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  }
  ~WinsockStartup() { WSACleanup(); }
};

}  // namespace

bool FarEnd::Available() { return std::getenv("VESKA_FAR_END") != nullptr; }

std::string FarEnd::PortName() {
  const char* port = std::getenv("VESKA_TEST_PORT");
  return port ? port : "COM7";
}

std::vector<std::string> FarEnd::RegisteredPorts() {
  std::vector<std::string> ports;
  const char* list = std::getenv("VESKA_REGISTERED_PORTS");
  std::stringstream in(list ? list : "");
  // "COM7,,COM8" gives COM7 and COM8; an unset variable gives no ports.
  for (std::string port; std::getline(in, port, ',');)
    if (!port.empty()) ports.push_back(port);
  return ports;
}

FarEnd::FarEnd() {
  // Built with the first FarEnd and kept until the program exits, so Winsock outlives each FarEnd;
  // if it throws, the next construction tries again.
  static WinsockStartup startup;
  const char* port = std::getenv("VESKA_FAR_END");
  if (!port) throw std::runtime_error("VESKA_FAR_END is not set");
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The destructor does not run when the constructor throws, so the socket is closed here.
    closesocket(s);
    throw std::runtime_error("cannot reach the far end server");
  }
  socket_ = s;
}

FarEnd::~FarEnd() { closesocket(static_cast<SOCKET>(socket_)); }

std::string FarEnd::Call(const std::string& command) {
  const std::string line = command + "\n";
  for (std::size_t done = 0; done < line.size();) {
    const int n = ::send(static_cast<SOCKET>(socket_), line.data() + done,
                         static_cast<int>(line.size() - done), 0);
    if (n <= 0) throw std::runtime_error("far end: send failed");
    done += static_cast<std::size_t>(n);
  }
  for (;;) {
    if (auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string reply = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (reply.rfind("ok", 0) != 0) throw std::runtime_error("far end: " + reply);
      // "ok 4142" gives "4142"; a bare "ok" has no field and gives an empty string.
      return reply.size() > 3 ? reply.substr(3) : std::string();
    }
    char chunk[4096];
    const int n = ::recv(static_cast<SOCKET>(socket_), chunk, sizeof chunk, 0);
    if (n <= 0) throw std::runtime_error("far end: connection lost");
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void FarEnd::OpenLine() { Call("open"); }
void FarEnd::Send(const std::string& bytes) { Call("send " + Hex(bytes)); }
std::string FarEnd::WaitForBytes(std::size_t n, std::chrono::milliseconds limit) {
  return Unhex(Call("wait " + std::to_string(n) + " " + std::to_string(limit.count())));
}
std::string FarEnd::Received() { return Unhex(Call("received")); }

std::vector<FarEnd::TimedBytes> FarEnd::ReceivedWithTimes() {
  std::vector<TimedBytes> pieces;
  std::istringstream reply(Call("chunks"));
  for (std::string word; reply >> word;) {
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos) throw std::runtime_error("far end: bad chunk " + word);
    pieces.push_back({std::stoll(word.substr(0, colon)), Unhex(word.substr(colon + 1))});
  }
  return pieces;
}
// Counts offsets in what arrived and takes the line ends from expected, without comparing the
// bytes. For "A\r\nB\r\n" it notes the pieces that hold bytes 0 and 3, and byte 6 if more follows;
// lines that have not arrived yet add no entry.
std::vector<long long> FarEnd::LineStarts(const std::string& expected) {
  std::vector<long long> starts;
  std::size_t offset = 0, nextStart = 0;
  for (const TimedBytes& piece : ReceivedWithTimes()) {
    for (std::size_t i = 0; i < piece.bytes.size(); ++i, ++offset)
      if (offset == nextStart) {
        starts.push_back(piece.atMs);
        const std::size_t lineEnd = expected.find("\r\n", offset);
        nextStart = lineEnd == std::string::npos ? expected.size() : lineEnd + 2;
      }
  }
  return starts;
}

void FarEnd::HangUp() { Call("hangup"); }

namespace {
// The server splits a command at blanks, so an empty field would vanish and shift the ones after
// it; "-" keeps its place.
std::string HexOrDash(const std::string& bytes) { return bytes.empty() ? "-" : Hex(bytes); }
}  // namespace

void FarEnd::OpenSlowMachine(std::chrono::milliseconds storeTime, bool echo,
                             const std::string& prompt, std::size_t loseLine,
                             std::size_t loseColumn, const std::string& onEnd) {
  Call("device " + std::to_string(storeTime.count()) + (echo ? " 1 " : " 0 ") + HexOrDash(prompt) +
       " " + std::to_string(loseLine) + " " + std::to_string(loseColumn) + " " + HexOrDash(onEnd));
}

std::vector<std::string> FarEnd::Stored() {
  std::vector<std::string> lines;
  std::istringstream reply(Call("stored"));
  for (std::string hex; reply >> hex;) lines.push_back(hex == "-" ? "" : Unhex(hex));
  return lines;
}

std::size_t FarEnd::Dropped() { return std::stoul(Call("dropped")); }
void FarEnd::OpenBasic() { Call("basic"); }
std::string FarEnd::BasicOutput() { return Unhex(Call("output")); }
void FarEnd::TypeToBasic(const std::string& line) { Call("type " + Hex(line)); }
std::string FarEnd::LineSettings() { return Call("line"); }
