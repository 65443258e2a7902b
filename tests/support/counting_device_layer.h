// A thin wrapper around the real device layer that counts what the port object asks of the
// device: openings by name and the three configuration steps, with the last line state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "serial/com_device.h"

struct DeviceCounts {
  std::vector<std::string> opened;  // names of successful openings, in order
  int failedOpens = 0;
  int queueSizes = 0;
  int lineStates = 0;
  int timeouts = 0;
  LineState lastLineState;
  // A fault the pseudo-terminal cannot produce: the line-state step fails with this system
  // code when it is not 0.
  int failLineStateWith = 0;
};

class CountingDeviceLayer : public ComDeviceLayer {
 public:
  explicit CountingDeviceLayer(ComDeviceLayer& real = PlatformDeviceLayer()) : real_(real) {}
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override;

  DeviceCounts counts;
  // Forgets what was counted so far (after setting a port up for a test).
  void Reset() { counts = DeviceCounts{}; }

 private:
  ComDeviceLayer& real_;
};
