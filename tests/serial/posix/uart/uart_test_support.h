// Shared by the tests that run inside the QEMU guest against its second UART.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "serial/com_port.h"
#include "tty_readback.h"

// The device named on the command line (--device=PATH), set once by main after the guest guard
// has let the program run; empty otherwise.
const std::string& DeviceUnderTest();
void SetDeviceUnderTest(const std::string& path);

// A port object with the start settings on the device under test, closed (destroying it closes
// the port), and what reads back the driver's and the chip's state.
class UartPortTest : public testing::Test {
 protected:
  UartPortTest() { port.SetPort(DeviceUnderTest()); }
  // Opened before the port: every opening of a tty raises DTR and RTS, so a read-back opened
  // after the port's Open would undo the lines the port has set.
  TtyReadBack readBack{DeviceUnderTest()};
  UartRegisters chip{DeviceUnderTest()};
  TComPort port;
};

// Runs an action expected to raise an EComPort and returns its message ("" when none came).
template <class Action>
std::string ComErrorOf(Action action) {
  try {
    action();
  } catch (const EComPort& e) {
    return e.what();
  }
  return "";
}
