/*
 * Wraps every device the real layer opens in a decorator that tallies the configuring calls and
 * hands all calls on, so a test can see how often a port was set up and with what. Layer and
 * wrappers share one counts record: the layer enters opens and failed opens, the wrappers enter
 * the configuring calls. A test can also plant an error code in that record to make line-state
 * calls fail.
 */
#include "counting_device_layer.h"

namespace {

class CountingDevice : public ComDevice {
 public:
  CountingDevice(std::unique_ptr<ComDevice> real, DeviceCounts& counts) : real_(std::move(real)), counts_(counts) {}

  DeviceStatus SetQueueSizes(std::uint32_t in, std::uint32_t out) override {
    ++counts_.queueSizes;
    return real_->SetQueueSizes(in, out);
  }
  DeviceStatus SetLineState(const LineState& state) override {
    ++counts_.lineStates;
    // A planted failure is still counted, but it reaches neither lastLineState nor the device, so
    // lastLineState keeps the last state that was passed on.
    if (counts_.failLineStateWith != 0) return DeviceStatus::Failed(counts_.failLineStateWith);
    counts_.lastLineState = state;
    return real_->SetLineState(state);
  }
  DeviceStatus SetTimeouts(const CommTimeouts& t) override {
    ++counts_.timeouts;
    return real_->SetTimeouts(t);
  }
  DeviceStatus SetEventMask(TComEvents events) override { return real_->SetEventMask(events); }
  WaitOutcome WaitEvents(TComEvents& reported) override { return real_->WaitEvents(reported); }
  void CancelWait() override { real_->CancelWait(); }
  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override { return real_->StartWrite(data, size); }
  DeviceStatus FinishWrite(std::size_t& written) override { return real_->FinishWrite(written); }
  DeviceStatus Purge() override { return real_->Purge(); }
  DeviceStatus GetModemStatus(ModemLines& lines) override { return real_->GetModemStatus(lines); }
  DeviceStatus ClearErrors() override { return real_->ClearErrors(); }

 private:
  std::unique_ptr<ComDevice> real_;
  // Held by reference, so the layer that owns the counts must outlive the devices it hands out.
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
