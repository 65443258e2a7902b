/*
 * Counts the readers inside the device, so that Withdraw can cancel them and sleep until the count
 * is 0.
 */
#include "serial/read_gate.h"

void ReadGate::Publish(ComDevice& device) {
  std::lock_guard lock(mutex_);
  device_ = &device;
}

void ReadGate::Withdraw() {
  std::unique_lock lock(mutex_);
  if (!device_) return;
  device_->CancelRead();
  // The wait releases the mutex, which lets readers leave. device_ is still set meanwhile, so a
  // reader may even enter; the cancel made before ends its read too.
  left_.wait(lock, [&] { return readers_ == 0; });
  device_ = nullptr;
}

bool ReadGate::Read(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait,
                    std::size_t& got, DeviceStatus& status) {
  got = 0;
  ComDevice* device = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!device_) return false;
    device = device_;
    ++readers_;
  }
  // Outside the lock: a Withdraw must be able to cancel the read it waits for.
  status = device->Read(into, capacity, wait, got);
  {
    std::lock_guard lock(mutex_);
    --readers_;
  }
  left_.notify_all();
  return true;
}

void ReadGate::CancelRead() {
  std::lock_guard lock(mutex_);
  if (device_) device_->CancelRead();
}
