// Ctrl-C and its kin as a request to stop: the handler only counts, and each port's transfer asks
// the count before each write and during each pause.
#pragma once

#include <atomic>

// Installs the handlers (POSIX: SIGINT, SIGTERM and SIGHUP unless ignored at start, SIGPIPE
// ignored so that a closed pipe is a write error; Windows: Ctrl-C and Ctrl-Break) and returns the
// count of stop signals they have seen. The first asks the ports to stop at a line boundary; a
// second cuts a write the device holds short, the ports still closed and restored.
const std::atomic<int>& InstallStopHandlers();
