// What the system says of each serial port the window would list: the driver and the USB
// device behind it on Linux, the device's friendly name on Windows. For people choosing among
// several adapters; the transfer never needs any of it.
#pragma once

#include <string>
#include <vector>

// One port; an empty text means the system says nothing of it.
struct PortDetails {
  std::string name;          // as ListSerialPorts spells it
  std::string driver;        // the kernel driver bound to the device (Linux)
  std::string usbVendorId;   // of the USB device the port belongs to, four hex digits as the
  std::string usbProductId;  // system gives them
  std::string manufacturer;  // the USB device's own strings
  std::string product;
  std::string serialNumber;
  std::string friendlyName;  // the name the device manager shows (Windows)
  std::string linkTarget;    // a link to a pseudo-terminal: the terminal it leads to
};

// The ports of ListSerialPorts, in its order, each with what the system says of it. Reads only
// the system's records of the devices; no port is ever opened.
std::vector<PortDetails> ListSerialPortDetails();
