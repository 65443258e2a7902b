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
#include "serial/line_start.h"
#include "transfer/reply/device_pace.h"
#include "transfer/pacing.h"

// Flow control by its command-line name; three are the port's presets, DTR/DSR is set by hand.
enum class CliFlow { None, XonXoff, RtsCts, DtrDsr };
// The command-line name of one of the port's presets (fcCustom has none: None).
constexpr CliFlow CliFlowOf(TFlowControl preset) {
  return preset == fcSoftware   ? CliFlow::XonXoff
         : preset == fcHardware ? CliFlow::RtsCts
                                : CliFlow::None;
}

enum class Verbosity { Quiet, Normal, Verbose };

// A baud rate as given. A rate of the window's list is that choice; "custom" is the window's
// Custom choice (its custom rate, 9600, on the line and no pause after lines); any other whole
// number is the Custom choice with that number, which the driver is asked for as it stands.
struct BaudSetting {
  TBaudRate choice = kLineStart.baudRate;
  int customRate = kStartCustomBaudRate;
  bool ownRate = false;  // a number outside the window's list: the pause is still rate / 100
  bool operator==(const BaudSetting&) const = default;
};

// The name of the program on standard input.
inline constexpr std::string_view kStandardInputName = "-";

// Defaults are the window's start values (serial/line_start.h) and its pause: baud rate / 100.
struct CliSettings {
  std::vector<std::string> ports;
  BaudSetting baud;
  TDataBits dataBits = kLineStart.dataBits;
  TParityBits parity = kLineStart.parity;
  TStopBits stopBits = kLineStart.stopBits;
  CliFlow flow = CliFlowOf(kLineStart.flowControl);
  TransferPacing pacing;
  std::string
      file;  // empty: VESKAC.BAS, else VESKA.BAS, as the window chooses; "-": standard input
  bool endCutLineFirst = false;  // CR LF before the first line
  Verbosity verbosity = Verbosity::Normal;
  bool json = false;
  DevicePace devicePace;  // --wait-for, --echo, --reply-timeout, --reply-after
  std::string reply;      // --reply: a file, "-" for standard output; empty: nothing kept
};

// Bits per second on the wire for a baud setting.
int BitsPerSecond(const BaudSetting& baud);

// Each takes the text of one option's value; nullopt when it is not one of the allowed values.
// Letter case is ignored.
std::optional<BaudSetting> BaudFromText(
    std::string_view text);  // the window's rates, "custom", 1..2^31-1
std::optional<TDataBits> DataBitsFromText(std::string_view text);  // 5..8
std::optional<TParityBits> ParityFromText(std::string_view text);  // none|odd|even|mark|space
std::optional<TStopBits> StopBitsFromText(std::string_view text);  // 1|1.5|2
std::optional<CliFlow> FlowFromText(std::string_view text);        // none|xonxoff|rtscts|dtrdsr
// Whole milliseconds, 0 to kMaxDelayMs, digits only.
std::optional<std::chrono::milliseconds> DelayFromText(std::string_view text);
inline constexpr int kMaxDelayMs = 60000;

struct ParsedCommandLine {
  enum class Action { Send, ListPorts, Exit };
  Action action = Action::Exit;
  ExitStatus status = ExitStatus::Sent;  // for Exit: Sent after --help or --version, else Usage
  CliSettings settings;
};

// --help and --version print to out; a usage error prints its message to err.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);

inline constexpr std::string_view kProgramName = "veskasend-cli";
