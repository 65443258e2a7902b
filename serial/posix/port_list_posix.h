// The POSIX port listing, with its roots and its UART check open to the tests.
#pragma once

#include "serial/port_list.h"

#include <filesystem>
#include <functional>

// Tells whether a ttyS device node has a UART behind it; the real check asks the driver.
using UartProbe = std::function<bool(const std::filesystem::path& device)>;

// The driver's answer (TIOCGSERIAL, type other than unknown); true for a node held exclusively
// by a program (busy), false when it cannot be opened for another reason or asked.
bool HasUart(const std::filesystem::path& device);

// The listing under the given roots (normally "/sys" and "/dev"), sorted like ListSerialPorts:
// the device paths, under devRoot, of the serial devices sysfs shows (ttyS only with a UART
// behind it, as probe says), plus every symbolic link directly in devRoot that points to a
// pseudo-terminal (/dev/pts/N).
std::vector<std::string> ListSerialPorts(const std::filesystem::path& sysRoot,
                                         const std::filesystem::path& devRoot,
                                         const UartProbe& probe = HasUart);
