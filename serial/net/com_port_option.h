// The port settings of a remote port as COM-PORT-OPTION subnegotiations: which requests a line
// state asks for, how they are written, and whether the server's answer says yes. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/line_state.h"

namespace comport {

enum class Command : std::uint8_t {
  SetBaudRate = 1,
  SetDataSize = 2,
  SetParity = 3,
  SetStopSize = 4,
  SetControl = 5,
  NotifyLineState = 6,
  NotifyModemState = 7,
  FlowControlSuspend = 8,
  FlowControlResume = 9,
  SetLineStateMask = 10,
  SetModemStateMask = 11,
  PurgeData = 12,
};
// The server answers with the command's number plus this.
inline constexpr std::uint8_t kServerOffset = 100;

// SET-CONTROL values.
inline constexpr std::uint32_t kFlowNone = 1;
inline constexpr std::uint32_t kFlowXonXoff = 2;
inline constexpr std::uint32_t kFlowHardware = 3;
inline constexpr std::uint32_t kDtrOn = 8;
inline constexpr std::uint32_t kDtrOff = 9;
inline constexpr std::uint32_t kRtsOn = 11;
inline constexpr std::uint32_t kRtsOff = 12;
inline constexpr std::uint32_t kFlowDsr = 19;

// NOTIFY-LINESTATE bit: the transmit shift register is empty (the last byte has left the UART).
inline constexpr std::uint32_t kLineStateTxShiftEmpty = 0x40;

struct Request {
  Command command{};
  std::uint32_t value = 0;
  bool operator==(const Request&) const = default;
};

// One answer of the server (or a notification): the command it answers and its value.
// Asks for the speed without changing it: a request every server answers.
inline constexpr Request kSettingsProbe{Command::SetBaudRate, 0};

struct Answer {
  Command command{};
  std::uint32_t value = 0;
  bool operator==(const Answer&) const = default;
};

// The whole subnegotiation, IAC SB 44 ... IAC SE, with 0xFF in the value doubled.
std::string Encode(const Request& request);
// The payload of a COM-PORT-OPTION subnegotiation from the server (after the option byte,
// unescaped); nullopt when it is not a server command or its value has the wrong size.
std::optional<Answer> ParseAnswer(std::string_view payload);

// The requests that bring the remote line from `applied` (nothing yet: every setting) to
// `wanted`, in the order sent: speed, data size, parity, stop size, flow control, DTR, RTS.
std::vector<Request> RequestsFor(const LineState& wanted, const std::optional<LineState>& applied);

// Whether an answer belongs to a request: the same command, and for SET-CONTROL the same group
// of values (outbound flow, DTR, RTS).
bool Answers(const Answer& answer, const Request& request);
// A request a server may leave unanswered: a control line change (it has no modem lines to
// set), the line-state mask (it answers with a line-state report, or does not report).
bool AnswerOptional(const Request& request);
// The setting in words: "baud rate 9600", "parity even", "DTR on".
std::string SettingText(const Request& request);
// The value alone, as SettingText words it: "odd", "4800", "off".
std::string ValueText(Command command, std::uint32_t value);

}  // namespace comport
