#include "port_test_support.h"

#include <utility>

UiLoop::UiLoop(TComPort& port) : port_(port) {
  port_.SetUiWaker([this] {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    wakes_.fetch_add(1);
    woken_.notify_all();
  });
}

UiLoop::~UiLoop() { port_.SetUiWaker({}); }

bool UiLoop::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    port_.ProcessHandedOverEvents();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (!woken_.wait_until(lock, end, [this] { return pending_; })) return done();
    pending_ = false;
  }
}

void UiLoop::PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

void LoggingIndicator::ConnectionChanged(bool on) {
  log_.push_back(name_ + (on ? " conn on" : " conn off"));
  if (port_) port_->ProcessHandedOverEvents();
  if (onConnection) onConnection(on);
}

void LoggingIndicator::TransmissionChanged(bool on) {
  log_.push_back(name_ + (on ? " tx on" : " tx off"));
  if (port_) port_->ProcessHandedOverEvents();
  if (onTransmission) onTransmission(on);
}

namespace {

class CountingDevice : public ComDevice {
 public:
  CountingDevice(std::unique_ptr<ComDevice> real, CountingDeviceLayer& layer)
      : real_(std::move(real)), layer_(layer) {}

  DeviceStatus SetQueueSizes(std::uint32_t in, std::uint32_t out) override {
    return Pass(DeviceOp::SetQueueSizes, [&] { return real_->SetQueueSizes(in, out); });
  }
  DeviceStatus SetLineState(const LineState& s) override {
    layer_.Record(s);
    return Pass(DeviceOp::SetLineState, [&] { return real_->SetLineState(s); });
  }
  DeviceStatus SetTimeouts(const CommTimeouts& t) override {
    layer_.Record(t);
    return Pass(DeviceOp::SetTimeouts, [&] { return real_->SetTimeouts(t); });
  }
  DeviceStatus SetEventMask(TComEvents e) override {
    return Pass(DeviceOp::SetEventMask, [&] { return real_->SetEventMask(e); });
  }
  WaitOutcome WaitEvents(TComEvents& reported) override {
    const WaitOutcome outcome = real_->WaitEvents(reported);
    if (outcome == WaitOutcome::Events) reported = reported | layer_.TakeInjectedEvents();
    return outcome;
  }
  void CancelWait() override { real_->CancelWait(); }
  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override {
    return Pass(DeviceOp::StartWrite, [&] { return real_->StartWrite(data, size); });
  }
  DeviceStatus FinishWrite(std::size_t& written) override {
    return Pass(DeviceOp::FinishWrite, [&] { return real_->FinishWrite(written); });
  }
  DeviceStatus Purge() override {
    return Pass(DeviceOp::Purge, [&] { return real_->Purge(); });
  }
  DeviceStatus GetModemStatus(ModemLines& lines) override {
    return Pass(DeviceOp::GetModemStatus, [&] { return real_->GetModemStatus(lines); });
  }
  DeviceStatus ClearErrors() override {
    return Pass(DeviceOp::ClearErrors, [&] { return real_->ClearErrors(); });
  }

 private:
  template <class F>
  DeviceStatus Pass(DeviceOp op, F&& call) {
    if (DeviceStatus injected = layer_.Call(op); !injected) return injected;
    return call();
  }
  std::unique_ptr<ComDevice> real_;
  CountingDeviceLayer& layer_;
};

}  // namespace

std::unique_ptr<ComDevice> CountingDeviceLayer::Open(const std::string& port, int& systemCode) {
  if (DeviceStatus injected = Call(DeviceOp::Open); !injected) {
    systemCode = injected.systemCode;
    return nullptr;
  }
  std::unique_ptr<ComDevice> real = PlatformDeviceLayer().Open(port, systemCode);
  if (!real) return nullptr;
  return std::make_unique<CountingDevice>(std::move(real), *this);
}

DeviceStatus CountingDeviceLayer::Call(DeviceOp op) {
  std::lock_guard lock(mutex_);
  ++counts_[op];
  if (auto it = faults_.find(op); it != faults_.end()) return it->second;
  return DeviceStatus::Ok();
}

int CountingDeviceLayer::Count(DeviceOp op) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

void CountingDeviceLayer::ResetCounts() {
  std::lock_guard lock(mutex_);
  counts_.clear();
}

void CountingDeviceLayer::SetFault(DeviceOp op, int systemCode, bool gone) {
  std::lock_guard lock(mutex_);
  faults_[op] = gone ? DeviceStatus::Gone(systemCode) : DeviceStatus::Failed(systemCode);
}

void CountingDeviceLayer::ClearFault(DeviceOp op) {
  std::lock_guard lock(mutex_);
  faults_.erase(op);
}

LineState CountingDeviceLayer::LastLineState() const {
  std::lock_guard lock(mutex_);
  return lastLineState_;
}

CommTimeouts CountingDeviceLayer::LastTimeouts() const {
  std::lock_guard lock(mutex_);
  return lastTimeouts_;
}

void CountingDeviceLayer::Record(const LineState& s) {
  std::lock_guard lock(mutex_);
  lastLineState_ = s;
}

void CountingDeviceLayer::Record(const CommTimeouts& t) {
  std::lock_guard lock(mutex_);
  lastTimeouts_ = t;
}

void CountingDeviceLayer::InjectEvents(TComEvents events) {
  std::lock_guard lock(mutex_);
  injected_ = injected_ | events;
}

TComEvents CountingDeviceLayer::TakeInjectedEvents() {
  std::lock_guard lock(mutex_);
  TComEvents events = injected_;
  injected_ = TComEvents{};
  return events;
}
