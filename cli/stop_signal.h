// Ctrl-C and its kin as a request to stop: the handler only sets a flag, which each port's
// transfer asks before each write.
#pragma once

#include <atomic>

// Installs the handlers (POSIX: SIGINT, SIGTERM and SIGHUP unless ignored at start, each taken
// once: a second one ends the program at once; Windows: Ctrl-C and Ctrl-Break) and returns the
// flag they set.
const std::atomic<bool>& InstallStopHandlers();
