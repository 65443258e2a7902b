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
