// The line-state record (the fields of a Windows DCB) and the time-out record, built from the
// settings by pure functions; each platform layer maps them onto its own device calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "serial/com_settings.h"

struct LineState {
  std::uint32_t DCBlength = 28;
  std::uint32_t BaudRate = 0;
  std::uint8_t fBinary = 0;
  std::uint8_t fParity = 0;
  std::uint8_t fOutxCtsFlow = 0;
  std::uint8_t fOutxDsrFlow = 0;
  std::uint8_t fDtrControl = 0;  // 0 disable, 1 enable, 2 handshake
  std::uint8_t fDsrSensitivity = 0;
  std::uint8_t fTXContinueOnXoff = 0;
  std::uint8_t fOutX = 0;
  std::uint8_t fInX = 0;
  std::uint8_t fErrorChar = 0;
  std::uint8_t fNull = 0;
  std::uint8_t fRtsControl = 0;  // 0 disable, 1 enable, 2 handshake, 3 toggle
  std::uint8_t fAbortOnError = 0;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 0;
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  std::uint8_t XonChar = 0;
  std::uint8_t XoffChar = 0;
  std::uint8_t ErrorChar = 0;
  std::uint8_t EofChar = 0;
  std::uint8_t EvtChar = 0;
  bool operator==(const LineState&) const = default;
};

struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;
  bool operator==(const CommTimeouts&) const = default;
};

// Bits per second that the line runs at: the nominal rate, or CustomBaudRate for brCustom.
std::uint32_t LineBaudRate(const ComSettings& s);
LineState BuildLineState(const ComSettings& s);
// -1 stands for the largest unsigned 32-bit number.
CommTimeouts BuildCommTimeouts(const TimeoutSettings& t);
// Total time-out of one write of byteCount bytes in milliseconds; 0 means no limit.
std::uint64_t WriteTimeoutMs(const CommTimeouts& t, std::uint64_t byteCount);
// When a write of byteCount bytes begun at `start` must have ended: none when the time-outs set no
// limit, or one beyond a year (as good as none, and beyond what the clock can add).
std::optional<std::chrono::steady_clock::time_point> WriteDeadline(
    const CommTimeouts& t, std::uint64_t byteCount, std::chrono::steady_clock::time_point start);
