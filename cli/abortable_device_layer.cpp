#include "cli/abortable_device_layer.h"

#include "serial/forwarding_device.h"

// Passes every call on; only its lifetime is known to the layer.
class AbortableDeviceLayer::Device : public ForwardingDevice {
 public:
  Device(AbortableDeviceLayer& layer, std::unique_ptr<ComDevice> real)
      : ForwardingDevice(std::move(real)), layer_(layer) {}
  // Forgotten before the real device goes, so an abort never reaches a device being destroyed.
  ~Device() override { layer_.Forget(&Real()); }

 private:
  AbortableDeviceLayer& layer_;
};

std::unique_ptr<ComDevice> AbortableDeviceLayer::Open(const std::string& port, int& systemCode) {
  std::unique_ptr<ComDevice> real = real_.Open(port, systemCode);
  if (!real) return nullptr;
  std::lock_guard lock(mutex_);
  open_.insert(real.get());
  return std::make_unique<Device>(*this, std::move(real));
}

void AbortableDeviceLayer::AbortWrites() {
  std::lock_guard lock(mutex_);
  for (ComDevice* device : open_) device->Purge();
}

void AbortableDeviceLayer::Forget(ComDevice* device) {
  std::lock_guard lock(mutex_);
  open_.erase(device);
}
