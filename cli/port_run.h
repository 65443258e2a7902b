// One port's run: the installer to one device, on the calling thread, with a port object of its
// own, reported as a result rather than an error.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/progress_line.h"
#include "serial/com_device.h"
#include "transfer/device_pace.h"
#include "transfer/transfer_host.h"

// stop: asked before each write (each byte with a char delay); once it reads true the transfer
// ends as the window's does on a signal, and the port is closed before this returns.
// onTally: called on this thread once the file is read and after each line.
// reply: takes what the device says (--reply), on this thread; may be empty.
// layer: where the port's device comes from; the platform's unless a test hands in another.
PortResult SendToPort(const std::string& port, const std::string& file, const CliSettings& settings,
                      const std::atomic<bool>& stop,
                      const std::function<void(const TransferHost::Tally&)>& onTally,
                      const ReplySink& reply = {}, ComDeviceLayer& layer = PlatformDeviceLayer());
