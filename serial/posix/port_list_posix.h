// The POSIX port listing, with its roots open to the tests.
#pragma once

#include "serial/port_list.h"

#include <filesystem>

// The listing under the given roots (normally "/sys" and "/dev"), sorted like ListSerialPorts:
// the device paths, under devRoot, of the serial devices sysfs shows (a legacy ttyS port only
// when sysfs gives it a UART type), plus every symbolic link directly in devRoot that points to
// a pseudo-terminal (/dev/pts/N). Reads files and links only; no device is ever opened.
std::vector<std::string> ListSerialPorts(const std::filesystem::path& sysRoot,
                                         const std::filesystem::path& devRoot);

// The device node under devRoot of a tty that sysfs shows (an entry of /sys/class/tty).
std::filesystem::path SysfsTtyNode(const std::filesystem::path& ttyEntry,
                                   const std::filesystem::path& devRoot);
