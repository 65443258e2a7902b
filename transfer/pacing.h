// The pause after each line of a transfer.
#pragma once

#include <chrono>

#include "serial/com_values.h"

// The nominal rate of the baud-rate choice divided by 100, in whole milliseconds: 96 ms at 9600,
// 0 for Custom whatever the custom rate. It is a pause for the device, not the wire time.
std::chrono::milliseconds PacingDelay(TBaudRate baudRate);

// Sleeps the calling thread for the delay; a delay of 0 only gives up the rest of its time slice.
void Pause(std::chrono::milliseconds delay);
