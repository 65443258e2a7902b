// The far end of the line for the Windows tests, run on the Linux side of Wine.
//
// It holds a pseudo-terminal pair whose slave stands in for a COM port: the symbolic link given on
// the command line points at the current slave, and the Wine prefix maps a COM port to that link.
// The test program under Wine drives it over a local TCP connection, one command per line:
//   open               a fresh pair; the link now points at its slave; recording starts
//   send <hex>         bytes from the device to the port (XOFF, XON, ...)
//   wait <n> <ms>      waits until n bytes have arrived or the time is up; replies with them
//   received           every byte that has arrived so far
//   chunks             the same as read, each with its arrival time: "<ms>:<hex>" separated by
//                      blanks, the milliseconds counted from the first chunk
//   hangup             the device hangs up
//   line               the line settings the port gave the tty, as words
//   device <ms> <echo 0|1> <prompt hex|-> <lose line> <lose column> <on end hex|->
//                      a fresh pair played by the simulated slow machine (tests/support/
//                      simulated_device.h) instead of recording; received: what it got
//   stored             the lines it stored, as hex separated by blanks ("-" for an empty one)
//   dropped            how many characters it dropped while busy
//   basic              a fresh pair played by the Bywater BASIC interpreter
//   output             everything the interpreter wrote
//   type <hex>         a line typed to the interpreter on its own terminal
// Each reply is one line: "ok" with an optional hex field, or "error <text>".
//
//   far_end_server <link path> <file to write the listening TCP port to>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pty_pair.h"
#include "far_end_hex.h"
#include "simulated_device.h"

namespace {

long Speed(speed_t s) {
  static const struct {
    speed_t code;
    long bps;
  } speeds[] = {{B110, 110},      {B300, 300},     {B600, 600},       {B1200, 1200},
                {B2400, 2400},    {B4800, 4800},   {B9600, 9600},     {B19200, 19200},
                {B38400, 38400},  {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
                {B460800, 460800}};
  for (const auto& e : speeds)
    if (e.code == s) return e.bps;
  return -1;
}

// The settings of the tty that a pseudo-terminal keeps, in the words of the serial settings; the
// pair shares one termios, so the master reads what the port set on the slave. The kernel forces
// a pseudo-terminal to 8 data bits without a parity bit, so neither can be seen here; the kind of
// parity (odd, mark, space) can.
std::string LineSettings(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return "error tcgetattr";
  const auto flag = [](tcflag_t set, tcflag_t bit) { return (set & bit) ? 1 : 0; };
  std::ostringstream out;
  out << "speed=" << Speed(cfgetospeed(&t)) << " stop=" << (flag(t.c_cflag, CSTOPB) ? 2 : 1)
      << " parodd=" << flag(t.c_cflag, PARODD) << " cmspar=" << flag(t.c_cflag, CMSPAR)
      << " ixon=" << flag(t.c_iflag, IXON) << " ixoff=" << flag(t.c_iflag, IXOFF)
      << " crtscts=" << flag(t.c_cflag, CRTSCTS) << " vstart=" << static_cast<int>(t.c_cc[VSTART])
      << " vstop=" << static_cast<int>(t.c_cc[VSTOP]);
  return out.str();
}

class Session {
 public:
  explicit Session(std::filesystem::path link) : link_(std::move(link)) {}

  std::string Handle(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "open") {
      Fresh();
      pair_->StartRecording();
      return "ok " + pair_->SlavePath();
    }
    if (command == "device") {
      long ms = 0;
      int echo = 1;
      std::string prompt, onEnd;
      SimulatedDevice::Options options;
      in >> ms >> echo >> prompt >> options.loseLine >> options.loseColumn >> onEnd;
      options.storeTime = std::chrono::milliseconds(ms);
      options.echo = echo != 0;
      options.prompt = prompt == "-" ? "" : Unhex(prompt);
      options.onEnd = onEnd == "-" ? "" : Unhex(onEnd);
      Fresh();
      machine_ = std::make_unique<SimulatedDevice>(*pair_, options);
      return "ok";
    }
    if (command == "basic") {
      Fresh();
      basic_ = std::make_unique<BasicDevice>(*pair_);
      return "ok";
    }
    if (!pair_) return "error no device";
    if (command == "received" && machine_) return "ok " + Hex(machine_->Received());
    if (command == "stored" && machine_) {
      std::string reply = "ok";
      for (const std::string& line : machine_->Stored())
        reply += " " + (line.empty() ? "-" : Hex(line));
      return reply;
    }
    if (command == "dropped" && machine_) return "ok " + std::to_string(machine_->Dropped());
    if (command == "output" && basic_) return "ok " + Hex(basic_->Output());
    if (command == "type" && basic_) {
      std::string hex;
      in >> hex;
      basic_->Type(Unhex(hex));
      return "ok";
    }
    if (command == "send") {
      std::string hex;
      in >> hex;
      pair_->SendFromDevice(Unhex(hex));
      return "ok";
    }
    if (command == "wait") {
      std::size_t n = 0;
      long ms = 0;
      in >> n >> ms;
      return "ok " + Hex(pair_->WaitForBytes(n, std::chrono::milliseconds(ms)));
    }
    if (command == "received") return "ok " + Hex(pair_->Received());
    if (command == "chunks") {
      std::string reply = "ok";
      const std::vector<PtyPair::Chunk> chunks = pair_->Chunks();
      for (const PtyPair::Chunk& chunk : chunks) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(chunk.at - chunks.front().at)
                .count();
        reply += " " + std::to_string(ms) + ":" + Hex(chunk.bytes);
      }
      return reply;
    }
    if (command == "line") return "ok " + LineSettings(pair_->MasterFd());
    if (command == "hangup") {
      pair_->HangUp();
      return "ok";
    }
    return "error unknown command";
  }

 private:
  // A new pair behind the link, with nothing playing on it yet.
  void Fresh() {
    machine_.reset();
    basic_.reset();
    pair_.reset();
    pair_ = std::make_unique<PtyPair>();
    const std::filesystem::path staged = link_.string() + ".new";
    std::filesystem::remove(staged);
    std::filesystem::create_symlink(pair_->SlavePath(), staged);
    std::filesystem::rename(staged, link_);  // atomic: the link never goes missing
  }

  std::filesystem::path link_;
  std::unique_ptr<PtyPair> pair_;
  std::unique_ptr<SimulatedDevice> machine_;  // destroyed before the pair they play on
  std::unique_ptr<BasicDevice> basic_;
};

bool ReadLine(int fd, std::string& buffer, std::string& line) {
  for (;;) {
    if (auto end = buffer.find('\n'); end != std::string::npos) {
      line = buffer.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffer.erase(0, end + 1);
      return true;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <link path> <port file>\n", argv[0]);
    return 2;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("far_end_server: socket");
    return 1;
  }
  {
    const std::string portFile = argv[2];
    std::ofstream(portFile + ".new") << ntohs(address.sin_port) << '\n';
    std::filesystem::rename(portFile + ".new", portFile);
  }
  Session session(argv[1]);
  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      std::perror("far_end_server: accept");
      return 1;
    }
    std::string buffer, line;
    while (ReadLine(client, buffer, line)) {
      std::string reply;
      try {
        reply = session.Handle(line);
      } catch (const std::exception& e) {
        reply = std::string("error ") + e.what();
      }
      if (!WriteAll(client, reply + "\n")) break;
    }
    ::close(client);
  }
}
