/*
 * Puts a tty into a known state for a request, starting from its current settings and changing
 * only what matters, then discards unread input.
 */
#include "request_line.h"

#include <termios.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const std::string& who, const char* call) {
  throw std::runtime_error(who + ": " + call + ": " + std::strerror(errno));
}

}  // namespace

void SetRequestLine(int fd, const std::string& who) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) Fail(who, "tcgetattr");
  cfmakeraw(&t);
  // CSIZE is a field of several bits and must be cleared before CS8 is set. CLOCAL ignores the
  // carrier line.
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  cfsetspeed(&t, B115200);
  if (tcsetattr(fd, TCSANOW, &t) != 0) Fail(who, "tcsetattr");
  tcflush(fd, TCIFLUSH);
}
