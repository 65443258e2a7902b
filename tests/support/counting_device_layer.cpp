/*
 * Passes each call on to the real device and counts it in the layer's shared record. Devices keep
 * a reference to that record, so the layer has to outlive them, and counts run on across
 * reopenings until Reset.
 */
#include "counting_device_layer.h"

#include "serial/forwarding_device.h"

namespace {

class CountingDevice : public ForwardingDevice {
 public:
  CountingDevice(std::unique_ptr<ComDevice> real, DeviceCounts& counts)
      : ForwardingDevice(std::move(real)), counts_(counts) {}

  DeviceStatus SetQueueSizes(std::uint32_t in, std::uint32_t out) override {
    ++counts_.queueSizes;
    return Real().SetQueueSizes(in, out);
  }
  DeviceStatus SetLineState(const LineState& state) override {
    ++counts_.lineStates;
    // The injected failure still counts as an attempt, but the real device is not asked and
    // lastLineState keeps the last state passed on.
    if (counts_.failLineStateWith != 0) return DeviceStatus::Failed(counts_.failLineStateWith);
    counts_.lastLineState = state;
    return Real().SetLineState(state);
  }
  DeviceStatus SetTimeouts(const CommTimeouts& t) override {
    ++counts_.timeouts;
    return Real().SetTimeouts(t);
  }

 private:
  DeviceCounts& counts_;
};

}  // namespace

std::unique_ptr<ComDevice> CountingDeviceLayer::Open(const std::string& port, int& systemCode) {
  std::unique_ptr<ComDevice> device = real_.Open(port, systemCode);
  if (!device) {
    ++counts.failedOpens;
    return nullptr;
  }
  counts.opened.push_back(port);
  return std::make_unique<CountingDevice>(std::move(device), counts);
}
