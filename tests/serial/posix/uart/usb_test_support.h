// Shared by the tests that run inside the QEMU guest against the emulated FT232 USB-serial
// adapter (/dev/ttyUSB0, driven by the kernel's ftdi_sio).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <string>

#include "guest_test_support.h"

class UsbFarEndLink;

// Set once by main from --cli=PATH: the command-line sender to run.
const std::string& CliProgram();
// The request line to the host's far end (--control=PATH), opened at its first use and kept
// open for the program's life.
UsbFarEndLink& FarEnd();

// The guest's port fixture on the adapter: the driver's read-back is all there is to see (no
// registers of a chip).
class UsbPortTest : public GuestPortTest {};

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
