// The command line: what is sent where, and how; parsed and checked before anything is opened.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "serial/com_values.h"
#include "transfer/device_pace.h"
#include "transfer/pacing.h"

// Flow control by its command-line name; three are the port's presets, DTR/DSR is set by hand.
enum class CliFlow { None, XonXoff, RtsCts, DtrDsr };

enum class Verbosity { Quiet, Normal, Verbose };

// Defaults are the window's start values: 9600 8N1, XON/XOFF, the pause baud rate / 100.
struct CliSettings {
  std::vector<std::string> ports;
  TBaudRate baudRate = br9600;
  TDataBits dataBits = dbEight;
  TParityBits parity = prNone;
  TStopBits stopBits = sbOneStopBit;
  CliFlow flow = CliFlow::XonXoff;
  TransferPacing pacing;
  std::string file;  // empty: VESKAC.BAS, else VESKA.BAS, as the window chooses
  Verbosity verbosity = Verbosity::Normal;
  bool json = false;
  DevicePace devicePace;  // --wait-for, --echo, --reply-timeout, --reply-after
  std::string reply;      // --reply: a file, "-" for standard output; empty: nothing kept
};

// Each takes the text of one option's value; nullopt when it is not one of the allowed values.
// Letter case is ignored.
std::optional<TBaudRate> BaudFromText(std::string_view text);  // the window's rates, "custom"
std::optional<TDataBits> DataBitsFromText(std::string_view text);  // 5..8
std::optional<TParityBits> ParityFromText(std::string_view text);  // none|odd|even|mark|space
std::optional<TStopBits> StopBitsFromText(std::string_view text);  // 1|1.5|2
std::optional<CliFlow> FlowFromText(std::string_view text);  // none|xonxoff|rtscts|dtrdsr
// Whole milliseconds, 0 to kMaxDelayMs, digits only.
std::optional<std::chrono::milliseconds> DelayFromText(std::string_view text);
inline constexpr int kMaxDelayMs = 60000;

// Two names of one port: equal ignoring letter case (COM7 and com7 are one port on Windows).
// Returns the first name given twice, if any.
std::optional<std::string> PortNamedTwice(const std::vector<std::string>& ports);

struct ParsedCommandLine {
  enum class Action { Send, ListPorts, Exit };
  Action action = Action::Exit;
  ExitStatus status = ExitStatus::Sent;  // for Exit: Sent after --help or --version, else Usage
  CliSettings settings;
};

// --help and --version print to out; a usage error prints its message to err.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

inline constexpr std::string_view kProgramName = "veskasend-cli";
