// Lets a reader thread use the port's device while the user-interface thread may close it: the
// device is published once the port is open, and withdrawn before it is destroyed. Withdrawing
// stops the reads (CancelRead, sticky for that device) and waits until no reader is inside one,
// so the device never goes while a read still uses it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "serial/com_device.h"

class ReadGate {
 public:
  // User-interface thread.
  void Publish(ComDevice& device);
  void Withdraw();

  // Reader thread: false when no device is published (the port is closed); else the device's
  // Read, with its status in `status`.
  bool Read(std::uint8_t* into, std::size_t capacity, std::chrono::milliseconds wait,
            std::size_t& got, DeviceStatus& status);
  // Any thread: ends the read under way, and every later one, on the device published now.
  void CancelRead();

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  ComDevice* device_ = nullptr;
  int readers_ = 0;
};
