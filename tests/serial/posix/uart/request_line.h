// The line settings of a guest's request line to the host's far end: raw 8N1 at 115200 without
// flow control, so that request and answer pass as they are.
#pragma once

#include <string>

// Sets them on the tty fd and drops what it had received before. Throws std::runtime_error
// ("<who>: tcgetattr: <reason>", likewise tcsetattr).
void SetRequestLine(int fd, const std::string& who);
