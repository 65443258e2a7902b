// The system's list of serial ports, as the settings dialog offers them.
#pragma once

#include <string>
#include <vector>

// The names of the serial ports the system reports, spelled as the system spells them, sorted
// with PortNameLess; equal names are all kept. An unreadable or missing list gives an empty one.
std::vector<std::string> ListSerialPorts();

// Ascending order ignoring letter case, character by character: no numeric ordering, so
// "COM1" < "COM10" < "COM2". A name that is a prefix of another comes first.
bool PortNameLess(const std::string& a, const std::string& b);

#ifndef _WIN32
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
#endif
