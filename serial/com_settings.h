// Every setting of the serial port object, as plain data with the start values.
#pragma once

#include <string>

#include "serial/com_values.h"
#include "serial/line_start.h"

// The port a new port object names: the first serial port of the platform.
std::string DefaultPortName();

struct ParitySettings {
  TParityBits bits = kLineStart.parity;
  bool check = false;
  bool replace = false;
  char16_t replaceChar = 0;
  bool operator==(const ParitySettings&) const = default;
};

// The start values are those of kLineStart's preset (the preset table in com_settings.cpp; a
// test holds them together).
struct FlowControlSettings {
  bool outCTSFlow = false;
  bool outDSRFlow = false;
  TDTRFlowControl controlDTR = dtrEnable;
  TRTSFlowControl controlRTS = rtsDisable;
  bool xonXoffOut = true;
  bool xonXoffIn = true;
  bool dsrSensitivity = false;
  bool txContinueOnXoff = false;
  char16_t xonChar = 0x11;
  char16_t xoffChar = 0x13;
  bool operator==(const FlowControlSettings&) const = default;
};

struct BufferSettings {
  int inputSize = 1024;
  int outputSize = 1024;
  bool operator==(const BufferSettings&) const = default;
};

struct TimeoutSettings {
  int readInterval = -1;
  int readTotalMultiplier = 0;
  int readTotalConstant = 0;
  int writeTotalMultiplier = 100;
  int writeTotalConstant = 1000;
  bool operator==(const TimeoutSettings&) const = default;
};

struct ComSettings {
  std::string port = DefaultPortName();
  TBaudRate baudRate = kLineStart.baudRate;
  int customBaudRate = kStartCustomBaudRate;
  TDataBits dataBits = kLineStart.dataBits;
  TStopBits stopBits = kLineStart.stopBits;
  ParitySettings parity;
  FlowControlSettings flowControl;
  bool discardNull = true;
  char16_t eventChar = 0;
  TComEvents events = TComEvents::All();
  BufferSettings buffer;
  TimeoutSettings timeouts;
  bool operator==(const ComSettings&) const = default;
};

// The preset that the flow-control settings match: the first row whose four settings all hold.
TFlowControl ReadFlowControlPreset(const FlowControlSettings& fc);
// Sets exactly the four settings of the preset's row; fcCustom changes nothing.
void WriteFlowControlPreset(FlowControlSettings& fc, TFlowControl preset);

// A positive odd queue size is kept as the next lower even number.
int NormalizeQueueSize(int size);
