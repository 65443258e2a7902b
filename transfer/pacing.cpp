/*
 * Works out the pause after a line and carries it out, a set line delay taking precedence over the
 * baud rate.
 */
#include "transfer/pacing.h"

#include <thread>

std::chrono::milliseconds PacingDelay(TBaudRate baudRate) {
  return std::chrono::milliseconds(NominalBaudRate(baudRate) / 100);
}

std::chrono::milliseconds LineDelay(const TransferPacing& pacing, TBaudRate baudRate) {
  // Presence decides, not the value: an override of 0 ms stays 0.
  return pacing.lineDelay ? *pacing.lineDelay : PacingDelay(baudRate);
}

void Pause(std::chrono::milliseconds delay) {
  if (delay.count() <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(delay);
}
