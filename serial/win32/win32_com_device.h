// The Windows device layer on a given driver table: the program's layer uses the system's
// (PlatformDeviceLayer); tests build one on a scripted driver.
#pragma once

#include <memory>

#include "serial/com_device.h"
#include "serial/win32/comm_driver.h"

#include <chrono>

// How long the user-interface thread waits for a driver before it acts on its own.
struct Win32WaitTimings {
  // A long wait is cut into slices; between them the thread shows the system it is alive.
  std::chrono::milliseconds slice{100};
  // A write still pending this long after its own total time-out has run out is cancelled.
  std::chrono::milliseconds writeGrace{3000};
  // An opening that has not returned after this long is given up.
  std::chrono::milliseconds openLimit{30000};
};

// The driver must outlive the layer and every device it opens.
std::unique_ptr<ComDeviceLayer> MakeWin32DeviceLayer(CommDriver& driver,
                                                     Win32WaitTimings timings = {});
