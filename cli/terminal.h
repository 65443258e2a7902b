// Whether the program's error output is a terminal that can take an updating progress display,
// and its size.
#pragma once

#include "cli/progress_display.h"

// True when standard error is a terminal and takes the escape sequences that move the cursor
// (turned on where the system needs asking, the Windows console).
bool ProgressTerminal();

// The size of the terminal on standard error now (80 x 24 when it says none). Read at every
// drawing, so the display follows a resized window at its next redraw.
TerminalSize ErrorTerminalSize();
