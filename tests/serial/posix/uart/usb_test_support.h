// Shared by the tests that run inside the QEMU guest against the emulated FT232 USB-serial
// adapter (/dev/ttyUSB0, driven by the kernel's ftdi_sio).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <string>

#include "serial/com_port.h"
#include "tty_readback.h"
#include "uart_test_support.h"

class UsbFarEndLink;

// Set once by main from --cli=PATH: the command-line sender to run.
const std::string& CliProgram();
// The request line to the host's far end (--control=PATH), opened at its first use and kept
// open for the program's life.
UsbFarEndLink& FarEnd();

// A port object with the start settings on the adapter, closed, and a descriptor of our own
// that reads back what the driver kept (opened first: see UartPortTest).
class UsbPortTest : public testing::Test {
 protected:
  UsbPortTest() { port.SetPort(DeviceUnderTest()); }
  TtyReadBack readBack{DeviceUnderTest()};
  TComPort port;
};

// Waits until the adapter's device node is there and opens (after a replug the kernel needs a
// moment to bind ftdi_sio again); false when it is not back within the limit.
bool WaitForAdapter(std::chrono::milliseconds limit);

// The message of whatever a call raised ("" when nothing): the text a user is shown.
template <class Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// An installer of `count` lines, "10 PRINT \"LINE 1\"" and so on, and its wire form (CR LF
// after each line) up to line `upTo`.
std::string NumberedInstaller(int count);
std::string NumberedLines(int upTo);
