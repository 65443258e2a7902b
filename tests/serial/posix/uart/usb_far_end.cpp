// The host end of the guest's emulated USB-serial adapter, and the hand that unplugs it. Listens
// on three unix sockets that QEMU connects to: the adapter's chardev (again after each replug),
// the guest's request line (a virtio serial port) and QEMU's monitor in QMP mode. Keeps every byte
// the adapter delivers (--capture), answers the requests of usb_far_end_protocol.h, and unplugs and
// replugs the adapter through QMP. Touches no serial device of the host. Ends when the request
// line closes (QEMU has ended).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "far_end_socket.h"
#include "usb_far_end_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

struct LineTimes {
  std::int64_t firstUs;
  std::int64_t endUs;
};

class FarEnd {
 public:
  FarEnd(std::string dataPath, std::ofstream& capture)
      : dataPath_(std::move(dataPath)), capture_(capture) {}

  int Run(int dataListener, int controlListener, int qmpListener);

 private:
  std::int64_t NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  }
  void Arrived(const char* bytes, std::size_t size);
  void Request(const std::string& line);
  std::string Answer(const std::string& request);
  // One QMP command; true when QEMU returned success. Waits for `event` (when given) too.
  bool Qmp(const std::string& command, const char* event, std::string& error);
  bool Unplug();
  bool Replug(std::string& error);
  void AcceptData();
  // Takes in what the adapter's sockets hold now: a request that overtook the bytes the guest
  // wrote before it must still see them.
  void DrainData();

  std::string dataPath_;
  std::ofstream& capture_;
  const Clock::time_point start_ = Clock::now();
  int dataListener_ = -1;
  std::vector<int> data_;
  int control_ = -1;
  int qmp_ = -1;
  std::string qmpPending_;
  std::string controlPending_;
  std::string lastSequence_;  // of the last request answered, and its answer as sent
  std::string lastAnswer_;
  std::string arrived_;
  std::vector<LineTimes> lines_;
  std::int64_t lineStartUs_ = -1;
  long unplugAfter_ = -1;  // LFs still to come before the unplug; -1: not armed
  bool plugged_ = true;
  int plugs_ = 0;
};

void FarEnd::Arrived(const char* bytes, std::size_t size) {
  const std::int64_t now = NowUs();
  capture_.write(bytes, static_cast<std::streamsize>(size));
  capture_.flush();
  for (std::size_t i = 0; i < size; ++i) {
    arrived_.push_back(bytes[i]);
    if (lineStartUs_ < 0) lineStartUs_ = now;
    if (bytes[i] != '\n') continue;
    lines_.push_back({lineStartUs_, now});
    lineStartUs_ = -1;
    if (unplugAfter_ > 0 && --unplugAfter_ == 0) {
      unplugAfter_ = -1;
      if (!Unplug()) std::fprintf(stderr, "usb_far_end: the unplug failed\n");
    }
  }
}

bool FarEnd::Qmp(const std::string& command, const char* event, std::string& error) {
  if (qmp_ < 0) {
    error = "no QMP connection";
    return false;
  }
  if (!SendAll(qmp_, command + "\n")) {
    error = "QMP write failed";
    return false;
  }
  bool returned = false, eventSeen = event == nullptr, ok = false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!returned || !eventSeen) {
    std::size_t end;
    while ((end = qmpPending_.find('\n')) != std::string::npos) {
      const std::string reply = qmpPending_.substr(0, end);
      qmpPending_.erase(0, end + 1);
      if (reply.find("\"return\"") != std::string::npos) {
        returned = true;
        ok = true;
      } else if (reply.find("\"error\"") != std::string::npos) {
        returned = true;
        eventSeen = true;
        error = reply;
      } else if (event && reply.find(event) != std::string::npos) {
        eventSeen = true;
      }
    }
    if (returned && eventSeen) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      error = "no answer from QMP";
      return false;
    }
    pollfd in{qmp_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    char buffer[4096];
    const ssize_t n = ::recv(qmp_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) {
      error = "QMP closed";
      return false;
    }
    if (n > 0) qmpPending_.append(buffer, static_cast<std::size_t>(n));
  }
  return ok;
}

bool FarEnd::Unplug() {
  std::string error;
  const bool ok =
      Qmp(std::string(R"({"execute":"device_del","arguments":{"id":")") + kUsbAdapterId + "\"}}",
          "DEVICE_DELETED", error);
  if (!ok) std::fprintf(stderr, "usb_far_end: device_del: %s\n", error.c_str());
  plugged_ = !ok;
  return ok;
}

// QEMU's USB serial device releases its chardev when it is unplugged: each plug gets a new one,
// connecting to the same socket.
bool FarEnd::Replug(std::string& error) {
  if (plugged_) return true;
  const std::string chardev = "ftdi" + std::to_string(++plugs_);
  const std::string add =
      R"({"execute":"chardev-add","arguments":{"id":")" + chardev +
      R"(","backend":{"type":"socket","data":{"addr":{"type":"unix","data":{"path":")" + dataPath_ +
      R"("}},"server":false}}}})";
  if (!Qmp(add, nullptr, error)) return false;
  AcceptData();
  const std::string device =
      std::string(R"({"execute":"device_add","arguments":{"driver":"usb-serial","id":")") +
      kUsbAdapterId + R"(","bus":"xhci.0","chardev":")" + chardev + R"(","serial":")" +
      kUsbAdapterSerial + "\"}}";
  if (!Qmp(device, nullptr, error)) return false;
  plugged_ = true;
  return true;
}

void FarEnd::AcceptData() {
  for (;;) {
    pollfd in{dataListener_, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return;
    const int fd = ::accept4(dataListener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    data_.push_back(fd);
  }
}

void FarEnd::DrainData() {
  AcceptData();
  char buffer[4096];
  for (std::size_t i = 0; i < data_.size();) {
    const ssize_t n = ::recv(data_[i], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      Arrived(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      ::close(data_[i]);
      data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

// A request is "<sequence> <words>"; the answer goes out framed as "answer <sequence> <size>\n"
// and its bytes. A request that comes again with the same sequence number (the guest did not see
// the answer in time) gets the same answer again, not a second report or unplug.
void FarEnd::Request(const std::string& line) {
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) return;
  const std::string sequence = line.substr(0, space);
  if (sequence != lastSequence_) {
    const std::string answer = Answer(line.substr(space + 1));
    lastSequence_ = sequence;
    lastAnswer_ = "answer " + sequence + " " + std::to_string(answer.size()) + "\n" + answer;
  } else {
    std::fprintf(stderr, "usb_far_end: request %s asked again; answering it again\n",
                 sequence.c_str());
  }
  SendAll(control_, lastAnswer_);
}

std::string FarEnd::Answer(const std::string& request) {
  if (request == "report") {
    DrainData();
    std::string answer =
        "report " + std::to_string(arrived_.size()) + " " + std::to_string(lines_.size()) + "\n";
    answer += arrived_;
    for (const LineTimes& t : lines_)
      answer += std::to_string(t.firstUs) + " " + std::to_string(t.endUs) + "\n";
    arrived_.clear();
    lines_.clear();
    return answer;
  }
  if (request.starts_with("unplug-after ")) {
    unplugAfter_ = std::stol(request.substr(13));
    return "armed\n";
  }
  if (request == "replug") {
    std::string error;
    return Replug(error) ? std::string("replugged\n") : "failed " + error + "\n";
  }
  if (request == "status") return plugged_ ? "plugged\n" : "unplugged\n";
  return "failed unknown request\n";
}

int FarEnd::Run(int dataListener, int controlListener, int qmpListener) {
  dataListener_ = dataListener;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({dataListener, POLLIN, 0});
    fds.push_back({control_ < 0 ? controlListener : control_, POLLIN, 0});
    fds.push_back({qmp_ < 0 ? qmpListener : qmp_, POLLIN, 0});
    for (int fd : data_) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    char buffer[4096];
    if (fds[0].revents) AcceptData();
    if (fds[1].revents) {
      if (control_ < 0) {
        control_ = ::accept4(controlListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      } else {
        const ssize_t n = ::recv(control_, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return 0;  // QEMU has ended
        if (n > 0) controlPending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = controlPending_.find('\n')) != std::string::npos) {
          std::string line = controlPending_.substr(0, end);
          controlPending_.erase(0, end + 1);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (!line.empty()) Request(line);
        }
      }
    }
    if (fds[2].revents) {
      if (qmp_ < 0) {
        qmp_ = ::accept4(qmpListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        std::string error;
        // The greeting comes first; commands are taken only after the capabilities handshake.
        if (qmp_ >= 0 && !Qmp(R"({"execute":"qmp_capabilities"})", nullptr, error))
          std::fprintf(stderr, "usb_far_end: QMP handshake: %s\n", error.c_str());
      } else {
        const ssize_t n = ::recv(qmp_, buffer, sizeof buffer, 0);
        if (n > 0) qmpPending_.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) {
          ::close(qmp_);
          qmp_ = -1;
        }
      }
    }
    for (std::size_t i = 3; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // Non-blocking: a report request earlier in this round may have taken what poll saw.
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        Arrived(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[i].fd);
        std::erase(data_, fds[i].fd);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data = OptionValue(argc, argv, "--data="),
                    control = OptionValue(argc, argv, "--control="),
                    qmp = OptionValue(argc, argv, "--qmp="),
                    capture = OptionValue(argc, argv, "--capture=");
  if (data.empty() || control.empty() || qmp.empty() || capture.empty()) {
    std::fprintf(stderr,
                 "usage: usb_far_end --data=SOCKET --control=SOCKET --qmp=SOCKET --capture=FILE\n");
    return 2;
  }
  const int dataListener = ListenOn(data, 4), controlListener = ListenOn(control, 4),
            qmpListener = ListenOn(qmp, 4);
  if (dataListener < 0 || controlListener < 0 || qmpListener < 0) {
    std::perror("usb_far_end: listen");
    return 1;
  }
  std::ofstream out(capture, std::ios::binary | std::ios::trunc);
  FarEnd farEnd(data, out);
  const int status = farEnd.Run(dataListener, controlListener, qmpListener);
  ::unlink(data.c_str());
  ::unlink(control.c_str());
  ::unlink(qmp.c_str());
  return status;
}
