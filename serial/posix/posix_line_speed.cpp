#include "serial/posix/posix_line_speed.h"

#include <cerrno>

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

struct StandardSpeed {
  std::uint32_t bitsPerSecond;
  unsigned constant;
};

// Rates with a constant of their own go through it (older drivers understand only those);
// any other rate goes through BOTHER with the number itself.
constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

unsigned SpeedConstant(std::uint32_t bitsPerSecond) {
  for (const StandardSpeed& s : kStandardSpeeds)
    if (s.bitsPerSecond == bitsPerSecond) return s.constant;
  return BOTHER;
}

}  // namespace

int SetLineSpeed(int fd, std::uint32_t bitsPerSecond) {
  if (bitsPerSecond == 0) return EINVAL;  // B0 would hang up the line
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));  // input speed follows the output speed
  t.c_cflag |= SpeedConstant(bitsPerSecond);
  t.c_ospeed = bitsPerSecond;
  t.c_ispeed = bitsPerSecond;
  if (ioctl(fd, TCSETS2, &t) != 0) return errno;
  return 0;
}

int GetLineSpeed(int fd, std::uint32_t& output, std::uint32_t& input) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  output = t.c_ospeed;
  input = t.c_ispeed;
  return 0;
}

#else  // other POSIX systems: only what cfsetspeed accepts

#include <termios.h>

int SetLineSpeed(int fd, std::uint32_t bitsPerSecond) {
  if (bitsPerSecond == 0) return EINVAL;
  termios t{};
  if (tcgetattr(fd, &t) != 0) return errno;
  if (cfsetspeed(&t, static_cast<speed_t>(bitsPerSecond)) != 0) return errno;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return errno;
  return 0;
}

int GetLineSpeed(int fd, std::uint32_t& output, std::uint32_t& input) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return errno;
  output = static_cast<std::uint32_t>(cfgetospeed(&t));
  input = static_cast<std::uint32_t>(cfgetispeed(&t));
  return 0;
}

#endif
