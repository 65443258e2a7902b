/*
 * Turns the port settings into the line-state and time-out records, and works out from the latter
 * how long a write may take. The functions keep no state: each result depends on the arguments
 * alone.
 */
#include "serial/line_state.h"

namespace {
std::uint8_t Flag(bool on) { return on ? 1 : 0; }
std::uint8_t Low8(char16_t c) { return static_cast<std::uint8_t>(c & 0xFF); }
}  // namespace

std::uint32_t LineBaudRate(const ComSettings& s) {
  if (s.baudRate == brCustom) return static_cast<std::uint32_t>(s.customBaudRate);
  return static_cast<std::uint32_t>(NominalBaudRate(s.baudRate));
}

LineState BuildLineState(const ComSettings& s) {
  const FlowControlSettings& fc = s.flowControl;
  LineState d;
  d.DCBlength = 28;
  d.BaudRate = LineBaudRate(s);
  d.fBinary = 1;
  d.fParity = Flag(s.parity.check);
  d.fOutxCtsFlow = Flag(fc.outCTSFlow);
  d.fOutxDsrFlow = Flag(fc.outDSRFlow);
  d.fDtrControl = static_cast<std::uint8_t>(fc.controlDTR);
  d.fDsrSensitivity = Flag(fc.dsrSensitivity);
  d.fTXContinueOnXoff = Flag(fc.txContinueOnXoff);
  d.fOutX = Flag(fc.xonXoffOut);
  d.fInX = Flag(fc.xonXoffIn);
  d.fErrorChar = Flag(s.parity.check && s.parity.replace);
  d.fNull = Flag(s.discardNull);
  d.fRtsControl = static_cast<std::uint8_t>(fc.controlRTS);
  d.fAbortOnError = 0;
  // XonLim counts bytes in use and XoffLim free bytes: with an inputSize of 4096 both are 1024, so
  // the sender is paused at about 3072 bytes filled and resumed at about 1024.
  d.XonLim = static_cast<std::uint16_t>(s.buffer.inputSize / 4);
  d.XoffLim = d.XonLim;
  d.ByteSize = static_cast<std::uint8_t>(DataBitCount(s.dataBits));
  d.Parity = static_cast<std::uint8_t>(s.parity.bits);
  d.StopBits = static_cast<std::uint8_t>(s.stopBits);
  d.XonChar = Low8(fc.xonChar);
  d.XoffChar = Low8(fc.xoffChar);
  // Zero while no replacement is active, so that changing an unused replaceChar leaves two records
  // equal.
  d.ErrorChar = d.fErrorChar ? Low8(s.parity.replaceChar) : 0;
  d.EofChar = 0;
  d.EvtChar = Low8(s.eventChar);
  return d;
}

CommTimeouts BuildCommTimeouts(const TimeoutSettings& t) {
  // Two's complement turns -1 into 0xFFFFFFFF, the "largest" value the setting stands for.
  auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  return {u(t.readInterval), u(t.readTotalMultiplier), u(t.readTotalConstant),
          u(t.writeTotalMultiplier), u(t.writeTotalConstant)};
}

std::uint64_t WriteTimeoutMs(const CommTimeouts& t, std::uint64_t byteCount) {
  // Widened before multiplying, so the product does not wrap at 32 bits. A multiplier of 10, a
  // constant of 500 and 100 bytes give 1500 ms.
  return static_cast<std::uint64_t>(t.WriteTotalTimeoutMultiplier) * byteCount +
         t.WriteTotalTimeoutConstant;
}

std::optional<std::chrono::steady_clock::time_point> WriteDeadline(
    const CommTimeouts& t, std::uint64_t byteCount, std::chrono::steady_clock::time_point start) {
  constexpr std::uint64_t kLongestMs = 366ull * 24 * 3600 * 1000;
  const std::uint64_t limit = WriteTimeoutMs(t, byteCount);
  // With a multiplier of 0xFFFFFFFF and no constant, 7 bytes come to about 348 days and get a
  // deadline; 8 bytes come to about 398 days and get none.
  if (limit == 0 || limit > kLongestMs) return std::nullopt;
  return start + std::chrono::milliseconds(limit);
}
