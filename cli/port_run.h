// One port's run: the installer to one device, on the calling thread, with a port object of its
// own, reported as a result rather than an error.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/stop_request.h"
#include "serial/com_device.h"
#include "transfer/reply/device_pace.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/transfer_host.h"

// What a port's run is told and tells.
struct PortRunContext {
  const CliSettings& settings;
  const InstallerWire& wire;  // read and checked before any port opened, shared by every port
  // Asked before each write (each byte with a char delay) and during each pause; once it reads
  // true the transfer ends as the window's does on a signal, and the port is closed before
  // SendToPort returns.
  const StopRequest& stop;
  // Called on the port's thread before the first line and before and after each line.
  std::function<void(const TransferProgress&)> onProgress;
  // Where the port's device comes from; the platform's unless a test hands in another.
  ComDeviceLayer& layer = PlatformDeviceLayer();
  // Takes what the device says (--reply), on the port's thread; may be empty.
  ReplySink reply = {};
};

PortResult SendToPort(const std::string& port, const PortRunContext& context);
