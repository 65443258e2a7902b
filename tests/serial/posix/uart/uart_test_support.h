// Shared by the tests that run inside the QEMU guest against its second UART.
#pragma once

#include "guest_test_support.h"
#include "tty_readback.h"

// The guest's port fixture, and the 16550's registers to see what reached the chip.
class UartPortTest : public GuestPortTest {
 protected:
  UartRegisters chip{DeviceUnderTest()};
};
