// The command line's line settings written into a port object before it opens.
#pragma once

#include <string>

#include "cli/options.h"
#include "serial/com_port.h"

// Port name, baud rate (a custom rate set as the custom rate), data bits, stop bits, parity and
// flow control. XON/XOFF, RTS/CTS and none are the port's presets; DTR/DSR is no preset: no
// XON/XOFF, no RTS/CTS, DTR as handshake and the output held by DSR. The port's line events are
// switched off: nothing here watches them, so the port starts no watcher thread.
void ApplyLineSettings(TComPort& port, const std::string& name, const CliSettings& settings);
