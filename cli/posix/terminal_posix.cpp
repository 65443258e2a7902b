/*
 * Looks at standard error alone to decide whether lines can be redrawn in place there and how
 * large the terminal is.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cli/terminal.h"

bool ProgressTerminal() {
  if (isatty(STDERR_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

TerminalSize ErrorTerminalSize() {
  winsize size{};
  TerminalSize terminal;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
    // A dimension reported as 0 keeps its default, 80 columns or 24 rows.
    if (size.ws_col > 0) terminal.columns = size.ws_col;
    if (size.ws_row > 0) terminal.rows = size.ws_row;
  }
  return terminal;
}
