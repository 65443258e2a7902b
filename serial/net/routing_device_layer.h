// The device layer of a program that reaches remote ports too: a network port name
// (rfc2217://HOST:PORT, socket://HOST:PORT) opens a network device, every other name the
// local layer's device. Nothing above the device seam learns which one it got.
#pragma once

#include <functional>

#include "serial/com_device.h"
#include "serial/net/network_com_device.h"

class RoutingDeviceLayer final : public ComDeviceLayer {
 public:
  // stop: handed to each network device, which asks it during its waits while opening (may be
  // empty). Open may be called from several threads at once.
  explicit RoutingDeviceLayer(std::function<bool()> stop = {}, NetworkDeviceLimits limits = {},
                              ComDeviceLayer& local = PlatformDeviceLayer())
      : stop_(std::move(stop)), limits_(limits), local_(local) {}
  // A network name that is not HOST:PORT, and every failure to reach the server, raise EComPort
  // (ceOpen) with what failed in words; local names fail as the local layer says.
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override;

 private:
  const std::function<bool()> stop_;
  NetworkDeviceLimits limits_;
  ComDeviceLayer& local_;
};
