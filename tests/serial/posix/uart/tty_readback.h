// What the driver of the device under test kept, read back independently of the code under test:
// the termios flags, the exact speeds and the modem lines through a descriptor of our own, and
// the UART's own line and modem control registers.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

#include "termios_probe.h"

// A second descriptor on the device while the port object holds it. The port's exclusive mode
// does not keep root out, and the guest's tests run as root.
class TtyReadBack {
 public:
  explicit TtyReadBack(const std::string& path);  // throws std::runtime_error
  ~TtyReadBack();
  TtyReadBack(const TtyReadBack&) = delete;
  TtyReadBack& operator=(const TtyReadBack&) = delete;

  termios Termios() const;
  ProbedSpeed Speed() const { return ProbeSpeed(fd_); }
  int ModemBits() const;  // TIOCMGET

 private:
  int fd_;
};

// The 16550's registers by port I/O (x86 only): what reached the chip, not only the driver.
class UartRegisters {
 public:
  // The base address comes from sysfs (/sys/class/tty/<name>/port).
  explicit UartRegisters(const std::string& device);
  // Empty when the registers can be read; otherwise why not.
  const std::string& Unavailable() const { return unavailable_; }
  std::uint8_t LineControl() const;   // LCR: word length, stop bits, parity
  std::uint8_t ModemControl() const;  // MCR: DTR, RTS
  // The baud-rate divisor (the chip runs at 115200 / divisor). Reading it sets the divisor
  // latch bit for a moment: only while the line is idle.
  unsigned Divisor() const;

 private:
  unsigned base_ = 0;
  std::string unavailable_;
};

// LCR bits (16550).
inline constexpr std::uint8_t kLcrWordLength = 0x03;  // data bits - 5
inline constexpr std::uint8_t kLcrStopBits = 0x04;    // 2, or 1.5 with 5 data bits
inline constexpr std::uint8_t kLcrParityOn = 0x08;
inline constexpr std::uint8_t kLcrEvenParity = 0x10;
inline constexpr std::uint8_t kLcrStickParity = 0x20;  // with even: space; without: mark
inline constexpr std::uint8_t kLcrShape = 0x3F;
// The LCR bits that shape a character: without parity the driver leaves the parity-kind bits
// set as they come (even, say), which means nothing then.
constexpr std::uint8_t CharacterShape(std::uint8_t lcr) {
  return (lcr & kLcrParityOn) ? (lcr & kLcrShape) : (lcr & (kLcrWordLength | kLcrStopBits));
}
// MCR bits.
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
