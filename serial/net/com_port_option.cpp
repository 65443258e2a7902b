/*
 * Speaks the telnet COM port option: turns line settings into requests, requests into bytes, and
 * the server's payloads back into answers. RequestsFor compares the wanted line state with the one
 * last applied, Encode frames each resulting request, and ParseAnswer and Answers pair what comes
 * back with what was asked. Nothing is remembered here, so the caller keeps the applied state and
 * the open requests. The text functions word a request or value for people.
 */
#include "serial/net/com_port_option.h"

#include "serial/net/telnet.h"

namespace comport {

namespace {

// Encode and ParseAnswer both ask this, so the two directions agree on the size of a value.
bool FourByteValue(Command c) { return c == Command::SetBaudRate; }

std::uint32_t ParityValue(std::uint8_t parity) {
  return parity + 1u;
}  // none 1, odd 2, even 3, mark 4, space 5

// The record's 0, 1, 2 become 1, 3, 2 on the wire; adding one, as for parity, would swap one and a
// half with two.
std::uint32_t StopSizeValue(std::uint8_t stopBits) {
  switch (stopBits) {
    case 1:
      return 3;  // one and a half
    case 2:
      return 2;
    default:
      return 1;
  }
}

// The first match wins, since one request carries one flow mode: XON/XOFF in either direction
// hides a CTS or DSR setting made beside it.
std::uint32_t FlowValue(const LineState& s) {
  if (s.fOutX || s.fInX) return kFlowXonXoff;
  if (s.fOutxCtsFlow || s.fRtsControl == 2) return kFlowHardware;
  if (s.fOutxDsrFlow) return kFlowDsr;
  return kFlowNone;
}

enum class ControlGroup { Flow, Dtr, Rts, Other };

// SetControl carries several independent settings under one command, so only the value tells which
// one is meant. Values outside these ranges, such as 4 to 6, are Other.
ControlGroup GroupOf(std::uint32_t value) {
  if (value <= 3 || value == 17 || value == 19) return ControlGroup::Flow;
  if (value >= 7 && value <= 9) return ControlGroup::Dtr;
  if (value >= 10 && value <= 12) return ControlGroup::Rts;
  return ControlGroup::Other;
}

}  // namespace

std::string Encode(const Request& request) {
  std::string value;
  if (FourByteValue(request.command)) {
    // High byte first: 9600 is 0x2580 and goes out as 00 00 25 80.
    for (int shift = 24; shift >= 0; shift -= 8)
      value.push_back(static_cast<char>((request.value >> shift) & 0xFF));
  } else {
    value.push_back(static_cast<char>(request.value & 0xFF));
  }
  std::string out{static_cast<char>(telnet::kIac), static_cast<char>(telnet::kSb),
                  static_cast<char>(telnet::kOptionComPort), static_cast<char>(request.command)};
  // Only the value is escaped. A 0xFF byte in it would otherwise read as the start of a telnet
  // command, while the framing bytes around it must keep that meaning.
  out += telnet::EscapeIac(value);
  out += static_cast<char>(telnet::kIac);
  out += static_cast<char>(telnet::kSe);
  return out;
}

std::optional<Answer> ParseAnswer(std::string_view payload) {
  if (payload.empty()) return std::nullopt;
  const auto code = static_cast<std::uint8_t>(payload[0]);
  // An answer's code is its command plus kServerOffset, so the offset itself, which would be
  // command 0, is refused along with everything beyond PurgeData.
  if (code <= kServerOffset || code > kServerOffset + static_cast<std::uint8_t>(Command::PurgeData))
    return std::nullopt;
  const auto command = static_cast<Command>(code - kServerOffset);
  const std::string_view value = payload.substr(1);
  // The length must match exactly, so the payload has to arrive with its IAC escapes already
  // undone.
  if (value.size() != (FourByteValue(command) ? 4u : 1u)) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : value) number = (number << 8) | static_cast<std::uint8_t>(c);
  return Answer{command, number};
}

// With nothing applied yet every setting is sent: seven requests, or six when RTS is under
// handshake. Otherwise only differences are, and equal states give an empty list.
std::vector<Request> RequestsFor(const LineState& wanted, const std::optional<LineState>& applied) {
  const bool all = !applied;
  std::vector<Request> requests;
  const auto add = [&](bool changed, Command c, std::uint32_t v) {
    if (all || changed) requests.push_back({c, v});
  };
  add(applied && applied->BaudRate != wanted.BaudRate, Command::SetBaudRate, wanted.BaudRate);
  add(applied && applied->ByteSize != wanted.ByteSize, Command::SetDataSize, wanted.ByteSize);
  add(applied && applied->Parity != wanted.Parity, Command::SetParity, ParityValue(wanted.Parity));
  add(applied && applied->StopBits != wanted.StopBits, Command::SetStopSize,
      StopSizeValue(wanted.StopBits));
  // Compares the mode sent rather than the fields, so switching fInX while fOutX stays on sends
  // nothing.
  add(applied && FlowValue(*applied) != FlowValue(wanted), Command::SetControl, FlowValue(wanted));
  const auto dtr = [](const LineState& s) { return s.fDtrControl != 0; };
  // RTS under hardware flow control belongs to the server's UART, not to us.
  const auto rts = [](const LineState& s) { return s.fRtsControl != 0; };
  add(applied && dtr(*applied) != dtr(wanted), Command::SetControl, dtr(wanted) ? kDtrOn : kDtrOff);
  // Coming from handshake (2) to enabled (1), both states count as RTS on, yet the request is
  // still sent because the server was driving the line until then.
  if (wanted.fRtsControl != 2)
    add(applied && (rts(*applied) != rts(wanted) || applied->fRtsControl == 2), Command::SetControl,
        rts(wanted) ? kRtsOn : kRtsOff);
  return requests;
}

// The value itself is not compared: an answer of 3 to a flow request of 1 still matches, and the
// caller has to notice that the server chose differently.
bool Answers(const Answer& answer, const Request& request) {
  if (answer.command != request.command) return false;
  if (request.command != Command::SetControl) return true;
  return GroupOf(answer.value) == GroupOf(request.value);
}

bool AnswerOptional(const Request& request) {
  if (request.command == Command::SetLineStateMask) return true;
  if (request.command != Command::SetControl) return false;
  // Flow control shares its command with DTR and RTS but is not optional, so the group decides.
  const ControlGroup group = GroupOf(request.value);
  return group == ControlGroup::Dtr || group == ControlGroup::Rts;
}

std::string ValueText(Command command, std::uint32_t value) {
  switch (command) {
    case Command::SetParity:
      switch (value) {
        case 1:
          return "none";
        case 2:
          return "odd";
        case 3:
          return "even";
        case 4:
          return "mark";
        case 5:
          return "space";
        default:
          break;
      }
      break;
    case Command::SetStopSize:
      switch (value) {
        case 1:
          return "1";
        case 2:
          return "2";
        case 3:
          return "1.5";
        default:
          break;
      }
      break;
    case Command::SetControl:
      switch (value) {
        case kFlowNone:
          return "none";
        case kFlowXonXoff:
          return "XON/XOFF";
        case kFlowHardware:
          return "RTS/CTS";
        case kFlowDsr:
          return "DTR/DSR";
        case kDtrOn:
        case kRtsOn:
          return "on";
        case kDtrOff:
        case kRtsOff:
          return "off";
        default:
          break;
      }
      break;
    default:
      break;
  }
  // Rates, data sizes and values without a word of their own end up here, so an unexpected answer
  // still shows as its number.
  return std::to_string(value);
}

// Joins name and value: SetParity with 3 gives "parity even". The value's group supplies the name
// for SetControl, as "on" alone would not tell DTR from RTS.
std::string SettingText(const Request& request) {
  std::string name;
  switch (request.command) {
    case Command::SetBaudRate:
      name = "baud rate";
      break;
    case Command::SetDataSize:
      name = "data size";
      break;
    case Command::SetParity:
      name = "parity";
      break;
    case Command::SetStopSize:
      name = "stop size";
      break;
    case Command::SetLineStateMask:
      name = "line state mask";
      break;
    case Command::SetControl:
      switch (GroupOf(request.value)) {
        case ControlGroup::Dtr:
          name = "DTR";
          break;
        case ControlGroup::Rts:
          name = "RTS";
          break;
        default:
          name = "flow control";
          break;
      }
      break;
    default:
      name = "port option " + std::to_string(static_cast<int>(request.command));
      break;
  }
  return name + " " + ValueText(request.command, request.value);
}

}  // namespace comport
