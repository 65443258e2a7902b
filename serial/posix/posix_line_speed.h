// Exact line speeds on POSIX ttys. Kept apart from termios users: Linux's termios2 header
// clashes with <termios.h>.
#pragma once

#include <cstdint>

// Sets input and output speed of the open tty fd to exactly bitsPerSecond, standard or not.
// Returns 0 or the errno of the failing call.
int SetLineSpeed(int fd, std::uint32_t bitsPerSecond);
// Reads back the output and input speed the driver reports. Returns 0 or errno.
int GetLineSpeed(int fd, std::uint32_t& output, std::uint32_t& input);
