// What the host's far ends share: the unix sockets QEMU connects to, and their command lines.
// Unix sockets only, never a serial device of the host.
#pragma once

#include <string>
#include <string_view>

// A listening unix socket at path (a file left there before is replaced); -1 with errno set when
// it cannot be made.
int ListenOn(const std::string& path, int backlog);

// Sends every byte, waiting while a non-blocking socket is full; false when the peer is gone.
bool SendAll(int fd, std::string_view bytes);

// The value of the last --NAME=VALUE argument (`option` is "--NAME="); empty when none.
std::string OptionValue(int argc, char** argv, std::string_view option);
