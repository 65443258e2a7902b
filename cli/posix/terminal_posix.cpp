#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cli/terminal.h"

bool ProgressTerminal() {
  if (isatty(STDERR_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}
