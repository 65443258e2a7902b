// The devices of every port, reachable from the main thread: a second Ctrl-C must not wait for
// a write that the device holds off (XOFF, no CTS) until its time-out, which can be many seconds
// a line. AbortWrites ends such writes at once; each port's thread then closes its port (queue
// discarded, the tty's settings given back) on its way out, as after any failed write.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "serial/com_device.h"

class AbortableDeviceLayer : public ComDeviceLayer {
 public:
  explicit AbortableDeviceLayer(ComDeviceLayer& real) : real_(real) {}
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override;

  // Aborts the write under way on every open device (its Purge, which the device contract lets
  // another thread call during a write). Any thread.
  void AbortWrites();

 private:
  class Device;
  void Forget(ComDevice* device);

  ComDeviceLayer& real_;
  std::mutex mutex_;
  std::set<ComDevice*> open_;  // the real devices, while their port has them
};
