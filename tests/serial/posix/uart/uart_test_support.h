// Shared by the tests that run inside the QEMU guest against its second UART.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "serial/com_port.h"

// The device named on the command line (--device=PATH), set once by main after the guest guard
// has let the program run; empty otherwise.
const std::string& DeviceUnderTest();
void SetDeviceUnderTest(const std::string& path);

// A port object with the start settings on the device under test, closed; destroying it closes
// the port.
class UartPortTest : public testing::Test {
 protected:
  UartPortTest() { port.SetPort(DeviceUnderTest()); }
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
