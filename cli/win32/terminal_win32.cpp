/*
 * Asks the console behind standard error whether it takes cursor sequences and how large its
 * visible window is.
 */
#include <windows.h>

#include "cli/terminal.h"

bool ProgressTerminal() {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return false;  // a file or a pipe
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

TerminalSize ErrorTerminalSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  TerminalSize terminal;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    // Both edges are inclusive: Left 0 and Right 79 make 80 columns.
    terminal.columns = info.srWindow.Right - info.srWindow.Left + 1;
    terminal.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  return terminal;
}
