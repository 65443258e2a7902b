/*
 * Runs the port's user-interface side on the test's own thread and puts a counting, failing layer
 * in front of the real device. The waker only sets a flag and signals; the sets themselves are
 * handled when the test pumps. Devices opened through the fault layer are wrapped, and the wrapped
 * status calls ask the layer for a failure before they reach the real device. The layer's one
 * mutex guards its counts, faults and injected events, so tests may change them while other
 * threads use the device.
 */
#include "port_test_support.h"

#include <utility>

#include "serial/forwarding_device.h"

UiLoop::UiLoop(TComPort& port) : port_(port) {
  port_.SetUiWaker([this] {
    {
      // Set under the mutex, so a wake cannot fall between the waiter's check of the flag and its
      // sleep and be lost.
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    // Counts wakes, not pumps: three wakes before the loop looks leave one pending flag but add 3
    // here.
    wakes_.fetch_add(1);
    woken_.notify_all();
  });
}

UiLoop::~UiLoop() { port_.SetUiWaker({}); }

bool UiLoop::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Runs without the mutex, so the waker can fire meanwhile; the flag it leaves set makes the
    // wait below return at once for another round.
    port_.ProcessHandedOverEvents();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // When time runs out, done() is asked once more, without handling further sets.
    if (!woken_.wait_until(lock, end, [this] { return pending_; })) return done();
    // Cleared before the next handling, not after it, or a set handed over in between could wait
    // unnoticed.
    pending_ = false;
  }
}

void UiLoop::PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

void LoggedLamps::Bind(TComPort* port) {
  connection_.SetComPort(port);
  transmission_.SetComPort(port);
}

void LoggedLamps::RepaintLamp(const TComLed& lamp) {
  changed_ = lamp.Signal();
  lit_ = lamp.Lit();
  log_.push_back(name_ + (changed_ == lsConn ? " conn " : " tx ") + (lit_ ? "on" : "off"));
}

void LoggedLamps::ProcessPendingEvents() {
  // Kept before handling: a set handled here may change a lamp again, in a nested way.
  const TLedSignal changed = changed_;
  const bool lit = lit_;
  // Comes before the reaction, so changes nested in these sets are logged, and their reactions
  // run, ahead of this one's.
  if (handles_) handles_->ProcessHandedOverEvents();
  const std::function<void(bool)>& reaction = changed == lsConn ? onConnection : onTransmission;
  if (reaction) reaction(lit);
}

namespace {

class FaultyDevice : public ForwardingDevice {
 public:
  FaultyDevice(std::unique_ptr<ComDevice> real, FaultyDeviceLayer& layer)
      : ForwardingDevice(std::move(real)), layer_(layer) {}

  DeviceStatus SetQueueSizes(std::uint32_t in, std::uint32_t out) override {
    return Pass(DeviceOp::SetQueueSizes, [&] { return ForwardingDevice::SetQueueSizes(in, out); });
  }
  DeviceStatus SetLineState(const LineState& s) override {
    // Recorded before the fault check, so a state refused by an injected fault is still the last
    // one seen.
    layer_.Record(s);
    return Pass(DeviceOp::SetLineState, [&] { return ForwardingDevice::SetLineState(s); });
  }
  DeviceStatus SetTimeouts(const CommTimeouts& t) override {
    layer_.Record(t);
    return Pass(DeviceOp::SetTimeouts, [&] { return ForwardingDevice::SetTimeouts(t); });
  }
  DeviceStatus SetEventMask(TComEvents e) override {
    return Pass(DeviceOp::SetEventMask, [&] { return ForwardingDevice::SetEventMask(e); });
  }
  WaitOutcome WaitEvents(TComEvents& reported) override {
    const WaitOutcome outcome = ForwardingDevice::WaitEvents(reported);
    // Injected events do not end a wait by themselves: they stay stored until the real device
    // reports something.
    if (outcome == WaitOutcome::Events) reported = reported | layer_.TakeInjectedEvents();
    // Not taken but read, so each later stopped wait returns them again.
    if (outcome == WaitOutcome::Stopped) reported = reported | layer_.InjectedAtStop();
    return outcome;
  }
  DeviceStatus StartWrite(const std::uint8_t* data, std::size_t size) override {
    return Pass(DeviceOp::StartWrite, [&] { return ForwardingDevice::StartWrite(data, size); });
  }
  DeviceStatus FinishWrite(std::size_t& written) override {
    return Pass(DeviceOp::FinishWrite, [&] { return ForwardingDevice::FinishWrite(written); });
  }
  DeviceStatus Purge() override {
    return Pass(DeviceOp::Purge, [&] { return ForwardingDevice::Purge(); });
  }
  DeviceStatus GetModemStatus(ModemLines& lines) override {
    return Pass(DeviceOp::GetModemStatus, [&] { return ForwardingDevice::GetModemStatus(lines); });
  }
  DeviceStatus ClearErrors() override {
    return Pass(DeviceOp::ClearErrors, [&] { return ForwardingDevice::ClearErrors(); });
  }

 private:
  template <class F>
  DeviceStatus Pass(DeviceOp op, F&& call) {
    // A status converts to false on failure; the real call is then skipped, though already
    // counted.
    if (DeviceStatus injected = layer_.Call(op); !injected) return injected;
    return call();
  }
  FaultyDeviceLayer& layer_;
};

}  // namespace

std::unique_ptr<ComDevice> FaultyDeviceLayer::Open(const std::string& port, int& systemCode) {
  if (DeviceStatus injected = Call(DeviceOp::Open); !injected) {
    systemCode = injected.systemCode;
    return nullptr;
  }
  std::unique_ptr<ComDevice> real = PlatformDeviceLayer().Open(port, systemCode);
  if (!real) return nullptr;
  // The wrapper owns the real device but only refers to this layer, which must therefore outlive
  // it.
  return std::make_unique<FaultyDevice>(std::move(real), *this);
}

DeviceStatus FaultyDeviceLayer::Call(DeviceOp op) {
  std::lock_guard lock(mutex_);
  ++counts_[op];
  // A fault is not used up by a call; it repeats until ClearFault.
  if (auto it = faults_.find(op); it != faults_.end()) return it->second;
  return DeviceStatus::Ok();
}

int FaultyDeviceLayer::Count(DeviceOp op) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

void FaultyDeviceLayer::ResetCounts() {
  std::lock_guard lock(mutex_);
  // Faults stay set; only the counts restart.
  counts_.clear();
}

void FaultyDeviceLayer::SetFault(DeviceOp op, int systemCode, bool gone) {
  std::lock_guard lock(mutex_);
  faults_[op] = gone ? DeviceStatus::Gone(systemCode) : DeviceStatus::Failed(systemCode);
}

void FaultyDeviceLayer::ClearFault(DeviceOp op) {
  std::lock_guard lock(mutex_);
  faults_.erase(op);
}

LineState FaultyDeviceLayer::LastLineState() const {
  std::lock_guard lock(mutex_);
  return lastLineState_;
}

CommTimeouts FaultyDeviceLayer::LastTimeouts() const {
  std::lock_guard lock(mutex_);
  return lastTimeouts_;
}

void FaultyDeviceLayer::Record(const LineState& s) {
  std::lock_guard lock(mutex_);
  lastLineState_ = s;
}

void FaultyDeviceLayer::Record(const CommTimeouts& t) {
  std::lock_guard lock(mutex_);
  lastTimeouts_ = t;
}

void FaultyDeviceLayer::InjectEvents(TComEvents events) {
  std::lock_guard lock(mutex_);
  injected_ = injected_ | events;
}

TComEvents FaultyDeviceLayer::TakeInjectedEvents() {
  std::lock_guard lock(mutex_);
  TComEvents events = injected_;
  // Read and cleared under one lock, so an event injected meanwhile is neither lost nor returned
  // twice.
  injected_ = TComEvents{};
  return events;
}

void FaultyDeviceLayer::InjectAtStop(TComEvents events) {
  std::lock_guard lock(mutex_);
  injectedAtStop_ = injectedAtStop_ | events;
}

TComEvents FaultyDeviceLayer::InjectedAtStop() const {
  std::lock_guard lock(mutex_);
  return injectedAtStop_;
}
