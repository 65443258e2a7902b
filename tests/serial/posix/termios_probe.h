// Reads a tty's exact speeds the way the kernel keeps them, independent of the code under test.
#pragma once

#include <cstdint>

struct ProbedSpeed {
  bool ok = false;
  std::uint32_t output = 0;
  std::uint32_t input = 0;
};
ProbedSpeed ProbeSpeed(int fd);

struct ProbedExclusive {
  bool ok = false;
  bool exclusive = false;
};
// Whether the tty is in exclusive mode (TIOCEXCL).
ProbedExclusive ProbeExclusive(int fd);
