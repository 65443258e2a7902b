#include "cli/abortable_device_layer.h"

// Passes every call on; only its lifetime is known to the layer.
class AbortableDeviceLayer::Device : public ComDevice {
 public:
  Device(AbortableDeviceLayer& layer, std::unique_ptr<ComDevice> real)
      : layer_(layer), real_(std::move(real)) {}
  // Forgotten before the real device goes, so an abort never reaches a device being destroyed.
  ~Device() override { layer_.Forget(real_.get()); }

  DeviceStatus SetQueueSizes(std::uint32_t in, std::uint32_t out) override {
    return real_->SetQueueSizes(in, out);
  }
  DeviceStatus SetLineState(const LineState& state) override { return real_->SetLineState(state); }
  DeviceStatus SetTimeouts(const CommTimeouts& timeouts) override {
    return real_->SetTimeouts(timeouts);
  }
  DeviceStatus SetEventMask(TComEvents events) override { return real_->SetEventMask(events); }
  WaitOutcome WaitEvents(TComEvents& reported) override { return real_->WaitEvents(reported); }
  void CancelWait() override { real_->CancelWait(); }
  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override {
    return real_->StartWrite(data, size);
  }
  DeviceStatus FinishWrite(std::size_t& written) override { return real_->FinishWrite(written); }
  DeviceStatus Read(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait,
                    std::size_t& got) override {
    return real_->Read(into, capacity, wait, got);
  }
  void CancelRead() override { real_->CancelRead(); }
  DeviceStatus Purge() override { return real_->Purge(); }
  DeviceStatus GetModemStatus(ModemLines& lines) override { return real_->GetModemStatus(lines); }
  DeviceStatus ClearErrors() override { return real_->ClearErrors(); }

 private:
  AbortableDeviceLayer& layer_;
  std::unique_ptr<ComDevice> real_;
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
