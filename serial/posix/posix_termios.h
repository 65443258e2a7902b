// Maps the line-state record onto a POSIX termios, and tells whether a tty took the settings.
#pragma once

#include <termios.h>

#include "serial/line_state.h"

// Raw mode plus what the record asks for; the speed is set apart (posix_line_speed.h).
// Returns false when the record holds a value termios has no room for (data bits outside 5..8,
// an unknown parity or stop-bit code).
bool ApplyLineStateToTermios(const LineState& state, termios& t);

// Whether the tty kept everything that the record decides (character size, parity, stop bits,
// hardware and software flow control, the XON/XOFF characters, parity checking).
bool TermiosKeptLineState(const termios& wanted, const termios& actual);

// DTR and RTS while the port is open, as the record's control modes say.
bool WantsDtr(const LineState& state);
bool WantsRts(const LineState& state);
