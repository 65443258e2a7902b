/*
 * Reads a tty's state from two sides: the driver's view through termios and ioctl, and on x86 the
 * UART's own registers through port I/O. The register reads depend on the constructor having found
 * the base port and gained access to it; if not, it leaves a reason in unavailable_.
 */
#include "tty_readback.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VESKA_UART_PORT_IO 1
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

TtyReadBack::TtyReadBack(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
}

TtyReadBack::~TtyReadBack() { ::close(fd_); }

termios TtyReadBack::Termios() const {
  termios t{};
  if (tcgetattr(fd_, &t) != 0)
    throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
  return t;
}

int TtyReadBack::ModemBits() const {
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0)
    throw std::runtime_error(std::string("TIOCMGET: ") + std::strerror(errno));
  return bits;
}

UartRegisters::UartRegisters(const std::string& device) {
#ifdef VESKA_UART_PORT_IO
  // "/dev/ttyS1" gives "ttyS1". A name without a slash stays whole, because npos + 1 wraps to 0.
  const std::string name = device.substr(device.find_last_of('/') + 1);
  std::ifstream in("/sys/class/tty/" + name + "/port");
  std::string text;
  if (!(in >> text)) {
    unavailable_ = "no I/O port in sysfs for " + name;
    return;
  }
  // The text is hexadecimal, with or without 0x: "0x2F8" gives 760.
  base_ = static_cast<unsigned>(std::stoul(text, nullptr, 16));
  // ioperm opens the eight ports from base_ to this thread and needs privilege. Without that grant
  // inb would fault and end the process, so registers may be read only while unavailable_ is
  // empty.
  if (base_ == 0 || ioperm(base_, 8, 1) != 0)
    unavailable_ = "no access to the I/O ports of " + name;
#else
  (void)device;
  unavailable_ = "port I/O only on x86";
#endif
}

std::uint8_t UartRegisters::LineControl() const {
#ifdef VESKA_UART_PORT_IO
  return inb(static_cast<unsigned short>(base_ + 3));
#else
  return 0;
#endif
}

std::uint8_t UartRegisters::ModemControl() const {
#ifdef VESKA_UART_PORT_IO
  return inb(static_cast<unsigned short>(base_ + 4));
#else
  return 0;
#endif
}

unsigned UartRegisters::Divisor() const {
#ifdef VESKA_UART_PORT_IO
  const auto lcrPort = static_cast<unsigned short>(base_ + 3);
  // The old value is kept and written back, because while DLAB is set the data register cannot be
  // reached at offset 0. High 1 and low 0x80 give a divisor of 384.
  const std::uint8_t lcr = inb(lcrPort);
  outb(static_cast<unsigned char>(lcr | 0x80), lcrPort);  // DLAB: offsets 0 and 1 are the divisor
  const unsigned low = inb(static_cast<unsigned short>(base_));
  const unsigned high = inb(static_cast<unsigned short>(base_ + 1));
  outb(lcr, lcrPort);
  return (high << 8) | low;
#else
  return 0;
#endif
}
