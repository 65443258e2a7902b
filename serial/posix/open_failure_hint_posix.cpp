// EBUSY: the kernel's refusal of a tty in exclusive mode to anyone but root, and the device's own
// when root finds that mode with no lock beside it. A program killed before it could clear the
// mode leaves it on a tty that something else keeps open (the maker of a pseudo-terminal), and
// then the number alone reads as a port in use for good.
#include <cerrno>

#include "serial/com_error.h"

std::string OpenFailureHint(int systemCode) {
  if (systemCode == EBUSY)
    return "the port is in exclusive mode, set by a program that has it open or left by one that ended "
           "without clearing it; close the programs that have the port open (for a pseudo-terminal, the "
           "one that made it) and try again";
  return {};
}
