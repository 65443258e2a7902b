// Shared by both guest test programs, the UART's and the USB adapter's: the device under test,
// the start that refuses outside the guest, the port fixture, and the checks whose outcome does
// not depend on the driver.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "serial/com_port.h"
#include "tty_readback.h"

// The device named on the command line (--device=PATH), set once by StartInGuest; empty
// otherwise.
const std::string& DeviceUnderTest();

// Runs only inside the QEMU guest booted by scripts/test-qemu.sh: there it takes --device=PATH
// out of the arguments and makes it the device under test. Anywhere else it prints why `program`
// refuses (it configures and writes to `touches`) and returns false, before any device is
// touched.
bool StartInGuest(int& argc, char** argv, const char* program, const char* touches);

// A port object with the start settings on the device under test, closed (destroying it closes
// the port), and a descriptor of our own that reads back what the driver kept.
class GuestPortTest : public testing::Test {
 protected:
  GuestPortTest() { port.SetPort(DeviceUnderTest()); }
  // Opened before the port: every opening of a tty raises DTR and RTS, so a read-back opened
  // after the port's Open would undo the lines the port has set.
  TtyReadBack readBack{DeviceUnderTest()};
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

// Writes a line three times on the open port; after each write the event watcher must report the
// output queue running empty (the bound lamp goes on, then off).
void ExpectTheWatcherReportsTheOutputQueueEmpty(TComPort& port);
