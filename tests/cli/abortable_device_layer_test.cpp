// The CLI's abortable ports: every call reaches the real device, and an abort reaches only the
// devices still open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/abortable_device_layer.h"
#include "pty_pair.h"
#include "serial/forwarding_device.h"

namespace {

// The real device as a driver would have it after the watcher gave up: a code the pseudo-terminal
// cannot produce, and a count of the purges that reached it.
struct DeviceRecord {
  int purges = 0;
};

class RecordingLayer : public ComDeviceLayer {
 public:
  static constexpr int kWaitFailure = 995;
  DeviceRecord record;

  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    std::unique_ptr<ComDevice> real = PlatformDeviceLayer().Open(port, systemCode);
    if (!real) return nullptr;
    return std::make_unique<Device>(std::move(real), record);
  }

 private:
  class Device : public ForwardingDevice {
   public:
    Device(std::unique_ptr<ComDevice> real, DeviceRecord& record)
        : ForwardingDevice(std::move(real)), record_(record) {}
    int WaitFailureCode() const override { return kWaitFailure; }
    DeviceStatus Purge() override {
      ++record_.purges;
      return Real().Purge();
    }

   private:
    DeviceRecord& record_;
  };
};

TEST(AbortableDeviceLayer, PassesTheWatchersFailureCodeOn) {
  PtyPair line;
  RecordingLayer real;
  AbortableDeviceLayer layer(real);
  int code = 0;
  const std::unique_ptr<ComDevice> device = layer.Open(line.SlavePath(), code);
  ASSERT_TRUE(device) << code;
  // The watcher names this code when it gives up; without it the message has no cause.
  EXPECT_EQ(device->WaitFailureCode(), RecordingLayer::kWaitFailure);
}

TEST(AbortableDeviceLayer, AbortsOnlyTheDevicesStillOpen) {
  PtyPair line;
  RecordingLayer real;
  AbortableDeviceLayer layer(real);
  int code = 0;
  std::unique_ptr<ComDevice> device = layer.Open(line.SlavePath(), code);
  ASSERT_TRUE(device) << code;
  layer.AbortWrites();
  EXPECT_EQ(real.record.purges, 1);
  device.reset();
  layer.AbortWrites();  // under AddressSanitizer, a use after free if the layer still held it
  EXPECT_EQ(real.record.purges, 1);
}

}  // namespace
