// A remote serial port behind a port server, reached over TCP: rfc2217:// (the Telnet port
// option: the line settings go to the server and its answers are checked) or socket:// (raw TCP:
// bytes only, the line is the server's). It keeps the device contract of com_device.h; the
// connection is its own business.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "serial/com_device.h"
#include "serial/net/net_port_name.h"

struct NetworkDeviceLimits {
  std::chrono::milliseconds connect{5000};  // name lookup and connection
  std::chrono::milliseconds answer{3000};   // each round of option negotiation or settings
};

// Connects and, for rfc2217://, negotiates the options (binary both ways, the port option).
// Raises EComPort(ceOpen, code, what failed in words) when it cannot. `stop` (may be empty) is
// asked while connecting and while waiting for the server: once it says yes, the wait ends with
// EComPort(..., AbortedOperationCode(), ...). It is called on the port's thread only.
std::unique_ptr<ComDevice> OpenNetworkDevice(const NetPortName& name,
                                             const NetworkDeviceLimits& limits,
                                             std::function<bool()> stop);
