// The POSIX port details, with their roots open to the tests.
#pragma once

#include "serial/port_details.h"

#include <filesystem>

// ListSerialPorts(sysRoot, devRoot), each port described from sysfs under sysRoot: the driver
// of /sys/class/tty/<entry>/device, and the strings of the nearest USB device above it. A link
// to a pseudo-terminal is described by the terminal it leads to.
std::vector<PortDetails> ListSerialPortDetails(const std::filesystem::path& sysRoot,
                                               const std::filesystem::path& devRoot);
