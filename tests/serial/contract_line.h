// The far end of a line that the port opens by name, for tests that run unchanged on every
// platform: a pseudo-terminal pair on POSIX, the Wine COM port mapped to a pseudo-terminal on
// Windows (scripts/test-windows.sh sets that up).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ContractLine {
 public:
  // False where no line can be had (the Windows program run without its far end).
  static bool Available();
  ContractLine();
  ~ContractLine();
  ContractLine(const ContractLine&) = delete;
  ContractLine& operator=(const ContractLine&) = delete;

  // What the port's Port names to reach this line.
  std::string PortName() const;
  // Sends bytes from the far end to the port (XOFF 0x13, XON 0x11, ...).
  void Send(const std::string& bytes);
  // Waits until at least n bytes have arrived or the time is up; returns what has arrived.
  std::string WaitForBytes(std::size_t n, std::chrono::milliseconds limit);
  // The output speed the tty runs at now, read on the far end's side; 0 if it cannot be read.
  std::uint32_t Speed();

 private:
  struct Far;
  std::unique_ptr<Far> far_;
};
