// The pause after each line of a transfer.
#pragma once

#include <chrono>
#include <optional>

#include "serial/com_values.h"

// The nominal rate of the baud-rate choice divided by 100, in whole milliseconds: 96 ms at 9600,
// 0 for Custom whatever the custom rate. It is a pause for the device, not the wire time.
std::chrono::milliseconds PacingDelay(TBaudRate baudRate);

// How a transfer is paced. The window leaves both as they are: a pause of PacingDelay after each
// line, and each line in one write.
struct TransferPacing {
  // The pause after each line instead of PacingDelay (0: none).
  std::optional<std::chrono::milliseconds> lineDelay;
  // Above 0: each byte of a line is a write of its own, followed by this pause, for a device that
  // has no flow control and takes its characters slowly.
  std::chrono::milliseconds charDelay{0};
};

// The pause after each line: the override when there is one, else PacingDelay.
std::chrono::milliseconds LineDelay(const TransferPacing& pacing, TBaudRate baudRate);

// Sleeps the calling thread for the delay; a delay of 0 only gives up the rest of its time slice.
void Pause(std::chrono::milliseconds delay);
