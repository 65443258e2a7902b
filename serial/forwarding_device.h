// A device that passes every call on to the real one: the base of the thin wrappers put around
// the real device layer (the CLI's abortable ports; tests that count calls or inject a fault a
// pseudo-terminal cannot produce). A wrapper overrides only the calls it changes, so a call added
// to the device contract reaches the real device through every wrapper.
#pragma once

#include <memory>
#include <utility>

#include "serial/com_device.h"

class ForwardingDevice : public ComDevice {
 public:
  explicit ForwardingDevice(std::unique_ptr<ComDevice> real) : real_(std::move(real)) {}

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
  int WaitFailureCode() const override { return real_->WaitFailureCode(); }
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

 protected:
  ComDevice& Real() { return *real_; }

 private:
  std::unique_ptr<ComDevice> real_;
};
