// Apart from the other tests: <asm/termbits.h> clashes with <termios.h>.
#include "termios_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

ProbedSpeed ProbeSpeed(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return {};
  return {true, t.c_ospeed, t.c_ispeed};
}

ProbedExclusive ProbeExclusive(int fd) {
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) != 0) return {};
  return {true, exclusive != 0};
}
