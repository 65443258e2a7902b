// The host end of the guest's second UART: listens on a unix socket that QEMU's chardev connects
// to, keeps a copy of every byte the guest sends (--capture), and answers report requests (see
// far_end_protocol.h). Touches no serial device of the host. Ends when QEMU disconnects.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "far_end_protocol.h"
#include "far_end_socket.h"

namespace {

std::string Report(const std::string& arrived) {
  const auto size = static_cast<std::uint32_t>(arrived.size());
  std::string answer{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                     static_cast<char>(size >> 8), static_cast<char>(size)};
  return answer + arrived;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string socketPath = OptionValue(argc, argv, "--socket="),
                    capturePath = OptionValue(argc, argv, "--capture=");
  if (socketPath.empty() || capturePath.empty()) {
    std::fprintf(stderr, "usage: uart_far_end --socket=PATH --capture=FILE\n");
    return 2;
  }
  const int listener = ListenOn(socketPath, 1);
  if (listener < 0) {
    std::perror("uart_far_end: listen");
    return 1;
  }
  const int line = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  ::unlink(socketPath.c_str());
  if (line < 0) {
    std::perror("uart_far_end: accept");
    return 1;
  }
  std::ofstream capture(capturePath, std::ios::binary | std::ios::trunc);
  std::string arrived;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(line, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (static_cast<std::uint8_t>(buffer[i]) == kFarEndReportRequest) {
        if (!SendAll(line, Report(arrived))) break;
        arrived.clear();
      } else {
        arrived.push_back(buffer[i]);
        capture.put(buffer[i]);
      }
    }
    capture.flush();
  }
  ::close(line);
  return 0;
}
