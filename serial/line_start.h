// The line every new port object starts with, which each front end also offers first: 9600 baud,
// 8 data bits, no parity, 1 stop bit, XON/XOFF. Read by the port object's settings, the window's
// settings dialog and the command line (its defaults and its help).
#pragma once

#include "serial/com_values.h"

struct LineStart {
  TBaudRate baudRate;
  TDataBits dataBits;
  TParityBits parity;
  TStopBits stopBits;
  TFlowControl flowControl;
};

inline constexpr LineStart kLineStart{br9600, dbEight, prNone, sbOneStopBit, fcSoftware};
// What a custom rate is until one is set: the start rate's number.
inline constexpr int kStartCustomBaudRate = 9600;
