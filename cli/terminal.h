// Whether the program's error output is a terminal that can take an updating progress display.
#pragma once

// True when standard error is a terminal and takes the escape sequences that move the cursor
// (turned on where the system needs asking, the Windows console).
bool ProgressTerminal();
