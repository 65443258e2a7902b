// The line settings of the Setup dialog that both guests' tests apply with Open, the readable
// names of their cases, and what termios must then hold, written out apart from the code under
// test. What each driver makes of them (refusals, the chip's registers, the far end's lines)
// stays in its own test.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <ostream>
#include <string>
#include <vector>

#include "serial/com_port.h"
#include "serial/com_values.h"
#include "tty_readback.h"

// A character shape: data bits, parity, stop bits.
struct Shape {
  TDataBits data;
  TParityBits parity;
  TStopBits stop;
};
std::vector<Shape> EveryShape();
std::string ShapeName(const testing::TestParamInfo<Shape>& info);
void PrintTo(const Shape& s, std::ostream* out);
// The termios flags that shape a character, and what they must be for the shape; 1.5 stop bits
// go out as 2 (CSTOPB).
inline constexpr tcflag_t kShapeFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
tcflag_t ExpectedControlFlags(const Shape& s);

// A way for the port to drive DTR and RTS, and whether each is on after opening. Handshake and
// toggle modes hold their line on (a POSIX driver cannot hand DTR handshaking or RTS toggling to
// the port).
struct ControlCase {
  const char* name;
  TDTRFlowControl dtr;
  TRTSFlowControl rts;
  bool dtrOn;
  bool rtsOn;
};
const std::vector<ControlCase>& EveryControlCase();
void PrintTo(const ControlCase& c, std::ostream* out);

// Opens the port with the case's DTR and RTS and checks what the driver reports (TIOCMGET): DTR
// and RTS as the case says, and the far end's CTS and DSR on, as QEMU presents them.
void ExpectControlLinesApplied(const ControlCase& c, TComPort& port, const TtyReadBack& readBack);

// Flow control as the dialog's presets set it, and DTR/DSR flow (a custom setting), with the
// termios flags and the lines it must leave.
struct FlowCase {
  const char* name;
  void (*set)(TComPort&);
  tcflag_t controlFlags;  // of CRTSCTS
  tcflag_t inputFlags;    // of IXON | IXOFF
  bool dtrOn;
  bool rtsOn;
};
const std::vector<FlowCase>& EveryFlowCase();
void PrintTo(const FlowCase& c, std::ostream* out);

// The case's own name, for the parameterised tests' names.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Opens the port with the flow case set and checks what the driver kept: the termios flags, the
// XON/XOFF characters, DTR and RTS, and that bytes still go out.
void ExpectFlowControlApplied(const FlowCase& c, TComPort& port, const TtyReadBack& readBack);
