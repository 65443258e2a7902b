// The text of a port's progress line and of the results table; pure functions.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "serial/com_values.h"
#include "transfer/transfer_host.h"

// Bits on the wire per character: a start bit, the data bits, a parity bit unless none, the stop
// bits (1.5 as 1.5).
double BitsPerCharacter(TDataBits dataBits, TParityBits parity, TStopBits stopBits);

// What is left of a transfer, exactly as it is paced: a pause after each line still to go, and
// each byte still to go (the final 0x1A included) on the wire plus the char delay.
struct PaceOfWire {
  std::chrono::milliseconds lineDelay{0};
  std::chrono::milliseconds charDelay{0};
  double bitsPerCharacter = 10;
  int baud = 9600;  // bits per second on the wire
};
std::chrono::milliseconds TimeLeft(const TransferProgress& tally, const PaceOfWire& pace);

// "1:05", "12:00:03": minutes and seconds, hours when there are some; rounded down.
std::string ClockText(std::chrono::milliseconds time);
// "512 B", "12.3 kB", "1.5 MB" (powers of 1000).
std::string ByteText(std::size_t bytes);

// One port's line while it runs:
// "/dev/ttyUSB0  line 12/300   4%  1.2 kB/30.1 kB  0:03 elapsed  0:29 left"
std::string ProgressLine(const std::string& port, const TransferProgress& tally,
                         std::chrono::milliseconds elapsed, std::chrono::milliseconds left);

struct PortResult {
  std::string port;
  ExitStatus status = ExitStatus::Sent;
  std::string message;  // the error's text, empty when sent
  std::size_t linesSent = 0;
  std::size_t lines = 0;
  std::chrono::milliseconds elapsed{0};
};

// The table after a run: a header and one row per port, in the order the ports were named,
// columns padded to the widest entry:
// "PORT          RESULT        LINES    TIME"
std::string ResultTable(const std::vector<PortResult>& results);
