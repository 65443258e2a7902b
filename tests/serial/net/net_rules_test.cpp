// The remote port's pure rules: Telnet escaping, parsing and negotiation, the port-option
// requests and answers, and network port names. One table each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/line_state.h"
#include "serial/net/com_port_option.h"
#include "serial/net/net_port_name.h"
#include "serial/net/telnet.h"

namespace {

using telnet::Parser;
using Event = Parser::Event;
using Kind = Event::Kind;

// Checks the remote port's rules as plain functions, without a connection. On the way out, a
// LineState becomes requests holding only what changed, and each request becomes escaped bytes. On
// the way in, the parser cuts the stream into events, and a subnegotiation's payload, without its
// option byte, has the form ParseAnswer takes; Answers then matches the result to a request. This
// helper builds the byte strings: it takes ints because 0xFF does not fit a signed char in braces,
// and pushes them singly because a 0x00 would end a plain literal early.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// An undoubled 0xFF in the data would be read as the start of a command. 0xFE, 0xFA and 0xF0 have
// a meaning only after an 0xFF, so they must pass unchanged.
TEST(TelnetRules, EscapeIacDoublesEveryFF) {
  const struct {
    std::string data, wire;
  } cases[] = {
      {"", ""},
      {"10 PRINT\r\n", "10 PRINT\r\n"},
      {Bytes({0xFF}), Bytes({0xFF, 0xFF})},
      {Bytes({'A', 0xFF, 0xFF, 'B'}), Bytes({'A', 0xFF, 0xFF, 0xFF, 0xFF, 'B'})},
      {Bytes({0xFE, 0xFA, 0xF0}), Bytes({0xFE, 0xFA, 0xF0})},  // only 0xFF is special
  };
  for (const auto& c : cases) EXPECT_EQ(telnet::EscapeIac(c.data), c.wire);
}

// Each input is fed in the pieces given; the events are what the whole gives.
TEST(TelnetRules, ParserCutsTheStreamIntoItsParts) {
  // State has to survive between pieces, since a read can end anywhere. Data is reported at the
  // end of each piece, but an 0xFF at the end is held until the next byte tells whether it is an
  // escape or a command: 'a' 0xFF, then 0xFF 'b', gives "a" and then 0xFF 'b'.
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    // After the kind come the verb or command byte, the option, and the data. In a subnegotiation,
    // 0xFF 0xFF is one value byte and 0xFF 0xF0 is the end, so 65 00 00 FF FF FF F0 yields 65 00
    // 00 FF. Any other command inside it drops the whole subnegotiation and is not reported
    // either; plain data resumes after it.
    std::vector<Event> events;
  } cases[] = {
      {"plain data", {"abc"}, {{Kind::Data, 0, 0, "abc"}}},
      {"escaped FF in the data",
       {Bytes({'a', 0xFF, 0xFF, 'b'})},
       {{Kind::Data, 0, 0, Bytes({'a', 0xFF, 'b'})}}},
      {"escaped FF split between pieces",
       {Bytes({'a', 0xFF}), Bytes({0xFF, 'b'})},
       {{Kind::Data, 0, 0, "a"}, {Kind::Data, 0, 0, Bytes({0xFF, 'b'})}}},
      {"negotiation between data",
       {Bytes({'x', 0xFF, 0xFB, 0x00, 'y'})},
       {{Kind::Data, 0, 0, "x"}, {Kind::Negotiation, 0xFB, 0x00, ""}, {Kind::Data, 0, 0, "y"}}},
      {"negotiation split after IAC",
       {Bytes({0xFF}), Bytes({0xFD, 0x2C})},
       {{Kind::Negotiation, 0xFD, 0x2C, ""}}},
      {"subnegotiation with an escaped FF in its value",
       {Bytes({0xFF, 0xFA, 0x2C, 0x65, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xF0})},
       {{Kind::Subnegotiation, 0, 0x2C, Bytes({0x65, 0x00, 0x00, 0xFF})}}},
      {"subnegotiation byte by byte",
       {Bytes({0xFF}), Bytes({0xFA}), Bytes({0x2C}), Bytes({0x67}), Bytes({0x03}), Bytes({0xFF}),
        Bytes({0xF0})},
       {{Kind::Subnegotiation, 0, 0x2C, Bytes({0x67, 0x03})}}},
      {"other command",
       {Bytes({'a', 0xFF, 0xF1, 'b'})},
       {{Kind::Data, 0, 0, "a"}, {Kind::Command, 0xF1, 0, ""}, {Kind::Data, 0, 0, "b"}}},
      {"broken subnegotiation is dropped",
       {Bytes({0xFF, 0xFA, 0x2C, 0x67, 0xFF, 0xF1, 'z'})},
       {{Kind::Data, 0, 0, "z"}}},
  };
  for (const auto& c : cases) {
    // A new parser for each row, because an unfinished sequence would carry over into the next
    // one.
    Parser parser;
    std::vector<Event> events;
    // Feed appends to events, so the list holds the output of all the pieces in order.
    for (const std::string& piece : c.pieces) parser.Feed(piece, events);
    EXPECT_EQ(events, c.events) << c.name;
  }
}

// verb from the server, whether we want the side, the side before → the answer and the side after.
TEST(TelnetRules, NegotiationAnswersOnlyChangesAndRefusals) {
  // Outside the range of a verb byte, so it cannot be mistaken for an answer.
  constexpr int kNone = -1;
  const struct {
    const char* name;
    std::uint8_t verb;
    bool wanted;
    // Holds enabled, then asked: {false, true} is an option we have requested and not yet heard
    // about.
    telnet::OptionSide before;
    int answer;
    bool enabledAfter;
  } cases[] = {
      {"DO a wanted option: WILL", telnet::kDo, true, {false, false}, telnet::kWill, true},
      {"DO answering our WILL: no answer", telnet::kDo, true, {false, true}, kNone, true},
      {"DO an unwanted option: WONT", telnet::kDo, false, {false, false}, telnet::kWont, false},
      {"DO when already enabled: no answer", telnet::kDo, true, {true, false}, kNone, true},
      {"DONT when enabled: WONT", telnet::kDont, true, {true, false}, telnet::kWont, false},
      {"DONT refusing our WILL: no answer", telnet::kDont, true, {false, true}, kNone, false},
      {"DONT when disabled: no answer", telnet::kDont, false, {false, false}, kNone, false},
      {"WILL a wanted option: DO", telnet::kWill, true, {false, false}, telnet::kDo, true},
      {"WILL answering our DO: no answer", telnet::kWill, true, {false, true}, kNone, true},
      {"WILL an unwanted option: DONT", telnet::kWill, false, {false, false}, telnet::kDont, false},
      {"WONT when enabled: DONT", telnet::kWont, true, {true, false}, telnet::kDont, false},
      {"WONT refusing our DO: no answer", telnet::kWont, true, {false, true}, kNone, false},
  };
  for (const auto& c : cases) {
    telnet::OptionSide side = c.before;
    // Updates side in place, so the state before the call must come from the copy above and not
    // from the table.
    const auto answer = telnet::AnswerNegotiation(c.verb, c.wanted, side);
    EXPECT_EQ(answer ? int{*answer} : kNone, c.answer) << c.name;
    EXPECT_EQ(side.enabled, c.enabledAfter) << c.name;
    // Whatever the verb, the exchange is over. A request left marked as open would make the next
    // DO or WILL look like its reply and go unanswered.
    EXPECT_FALSE(side.asked) << c.name;
  }
}

// The port option is wanted on our side only, while binary and suppress-go-ahead are wanted both
// ways. Echo and terminal type stand for options not on the list, which are refused on both sides.
TEST(TelnetRules, WishesAreBinaryBothWaysSuppressGoAheadAndThePortOptionOnOurSide) {
  const struct {
    std::uint8_t option;
    bool usLocal, serverSide;
  } cases[] = {
      {telnet::kOptionBinary, true, true},    {telnet::kOptionSuppressGoAhead, true, true},
      {telnet::kOptionComPort, true, false},  {1 /* echo */, false, false},
      {24 /* terminal type */, false, false},
  };
  for (const auto& c : cases) {
    const telnet::OptionWish wish = telnet::WishFor(c.option);
    EXPECT_EQ(wish.usLocal, c.usLocal) << int{c.option};
    EXPECT_EQ(wish.serverSide, c.serverSide) << int{c.option};
  }
}

// The frame is FF FA 2C, the command, the value, then FF F0. A baud rate takes four bytes, high
// byte first (9600 is 00 00 25 80), and the other commands here take one. Only the value is
// escaped: doubling the frame's own 0xFF bytes would destroy its start and end.
TEST(PortOptionRules, RequestsAreEncodedWithTheirValueSizeAndEscaped) {
  using comport::Command;
  const struct {
    comport::Request request;
    std::string wire;
  } cases[] = {
      {{Command::SetBaudRate, 9600},
       Bytes({0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x25, 0x80, 0xFF, 0xF0})},
      {{Command::SetBaudRate, 0},
       Bytes({0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF0})},
      // 65535 has two 0xFF bytes: each is doubled.
      {{Command::SetBaudRate, 65535},
       Bytes({0xFF, 0xFA, 0x2C, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0})},
      {{Command::SetDataSize, 7}, Bytes({0xFF, 0xFA, 0x2C, 0x02, 0x07, 0xFF, 0xF0})},
      {{Command::SetParity, 3}, Bytes({0xFF, 0xFA, 0x2C, 0x03, 0x03, 0xFF, 0xF0})},
      {{Command::SetControl, comport::kDtrOn}, Bytes({0xFF, 0xFA, 0x2C, 0x05, 0x08, 0xFF, 0xF0})},
      {{Command::SetLineStateMask, 0x40}, Bytes({0xFF, 0xFA, 0x2C, 0x0A, 0x40, 0xFF, 0xF0})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(comport::Encode(c.request), c.wire) << comport::SettingText(c.request);
}

// The server's codes are the client's plus 100, so 0x67 (103) answers parity, command 3, and a
// bare 0x03 is a request and not an answer. The length must fit the command exactly: five bytes
// for a baud rate, where 00 01 C2 00 is 115200, and two for the others.
TEST(PortOptionRules, AnswersAreParsedOnlyFromTheServerWithTheRightSize) {
  using comport::Command;
  const struct {
    const char* name;
    std::string payload;
    std::optional<comport::Answer> answer;
  } cases[] = {
      {"baud rate", Bytes({0x65, 0x00, 0x01, 0xC2, 0x00}),
       comport::Answer{Command::SetBaudRate, 115200}},
      {"parity", Bytes({0x67, 0x03}), comport::Answer{Command::SetParity, 3}},
      {"control", Bytes({0x69, 0x02}), comport::Answer{Command::SetControl, 2}},
      {"line state", Bytes({0x6A, 0x60}), comport::Answer{Command::NotifyLineState, 0x60}},
      {"purge", Bytes({0x70, 0x03}), comport::Answer{Command::PurgeData, 3}},
      {"a client's request", Bytes({0x03, 0x03}), std::nullopt},
      {"unknown server command", Bytes({0x71, 0x01}), std::nullopt},
      {"baud rate too short", Bytes({0x65, 0x00, 0x25}), std::nullopt},
      {"parity too long", Bytes({0x67, 0x03, 0x00}), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(comport::ParseAnswer(c.payload), c.answer) << c.name;
}

// Leaves flow control, DTR and RTS at the record's own start values, which the 1.5 stop bits row
// relies on to get flow none, DTR off and RTS off.
LineState Line(std::uint32_t baud, std::uint8_t byteSize, std::uint8_t parity,
               std::uint8_t stopBits) {
  LineState s;
  s.BaudRate = baud;
  s.ByteSize = byteSize;
  s.Parity = parity;
  s.StopBits = stopBits;
  return s;
}

// The codes on the wire differ from those in the record. Parity is one higher: none 0 becomes 1,
// even 2 becomes 3, space 4 becomes 5. Stop bits are reordered: 0 becomes 1, 2 stays 2, and 1 (one
// and a half) becomes 3. The requests are compared in order: rate, data size, parity, stop size,
// flow control, DTR, RTS.
TEST(PortOptionRules, RequestsForALineStateAreTheWholeLineFirstThenOnlyTheChanges) {
  using comport::Command;
  using R = comport::Request;
  LineState base = Line(9600, 8, 0, 0);
  base.fOutX = base.fInX = 1;
  base.fDtrControl = 1;
  base.fRtsControl = 1;
  LineState evenTwoStops = base;
  evenTwoStops.Parity = 2;
  evenTwoStops.StopBits = 2;
  LineState hardware = base;
  hardware.fOutX = hardware.fInX = 0;
  hardware.fOutxCtsFlow = 1;
  // With handshake the flow control drives RTS, so the change from 1 to 2 must send no RTS
  // request. Going back to 1 must send one, since the line is ours again.
  hardware.fRtsControl = 2;
  LineState dsrFlow = base;
  dsrFlow.fOutX = dsrFlow.fInX = 0;
  dsrFlow.fOutxDsrFlow = 1;
  // DTR goes from on to handshake, which sends no DTR request; the flow control request covers it.
  dsrFlow.fDtrControl = 2;
  LineState linesOff = base;
  linesOff.fDtrControl = 0;
  linesOff.fRtsControl = 0;
  LineState oneAndHalf = Line(110, 5, 4, 1);

  const struct {
    const char* name;
    LineState wanted;
    // Empty when nothing has been set on the server yet; then each setting is sent, even one that
    // is off.
    std::optional<LineState> applied;
    std::vector<R> requests;
  } cases[] = {
      {"first time: every setting",
       base,
       std::nullopt,
       {{Command::SetBaudRate, 9600},
        {Command::SetDataSize, 8},
        {Command::SetParity, 1},
        {Command::SetStopSize, 1},
        {Command::SetControl, comport::kFlowXonXoff},
        {Command::SetControl, comport::kDtrOn},
        {Command::SetControl, comport::kRtsOn}}},
      {"unchanged: nothing", base, base, {}},
      {"parity and stop bits",
       evenTwoStops,
       base,
       {{Command::SetParity, 3}, {Command::SetStopSize, 2}}},
      {"hardware flow: no RTS of ours",
       hardware,
       base,
       {{Command::SetControl, comport::kFlowHardware}}},
      {"back from hardware flow: RTS set again",
       base,
       hardware,
       {{Command::SetControl, comport::kFlowXonXoff}, {Command::SetControl, comport::kRtsOn}}},
      {"DSR flow, DTR handshake stays on",
       dsrFlow,
       base,
       {{Command::SetControl, comport::kFlowDsr}}},
      {"control lines off",
       linesOff,
       base,
       {{Command::SetControl, comport::kDtrOff}, {Command::SetControl, comport::kRtsOff}}},
      {"space parity, 1.5 stop bits, 5 bits",
       oneAndHalf,
       std::nullopt,
       {{Command::SetBaudRate, 110},
        {Command::SetDataSize, 5},
        {Command::SetParity, 5},
        {Command::SetStopSize, 3},
        {Command::SetControl, comport::kFlowNone},
        {Command::SetControl, comport::kDtrOff},
        {Command::SetControl, comport::kRtsOff}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(comport::RequestsFor(c.wanted, c.applied), c.requests) << c.name;
}

TEST(PortOptionRules, AnswersBelongToTheirSettingAndNameIt) {
  using comport::Command;
  const struct {
    comport::Request request;
    comport::Answer answer;
    // An answer belongs by its setting and not by its value: a server that answers 4800 to a
    // request for 9600 has still answered it. SetControl carries flow control, DTR and RTS under
    // one command, so there the value decides the group: DTR off answers DTR on, but RTS on does
    // not.
    bool belongs;
    // True where a missing answer is to be tolerated: DTR, RTS and the line state mask. The line
    // settings and flow control need one.
    bool optional;
    const char* text;
  } cases[] = {
      {{Command::SetParity, 3}, {Command::SetParity, 2}, true, false, "parity even"},
      {{Command::SetParity, 1}, {Command::SetDataSize, 1}, false, false, "parity none"},
      {{Command::SetBaudRate, 9600}, {Command::SetBaudRate, 4800}, true, false, "baud rate 9600"},
      {{Command::SetStopSize, 3}, {Command::SetStopSize, 3}, true, false, "stop size 1.5"},
      {{Command::SetDataSize, 7}, {Command::SetDataSize, 7}, true, false, "data size 7"},
      {{Command::SetControl, comport::kFlowXonXoff},
       {Command::SetControl, comport::kFlowNone},
       true,
       false,
       "flow control XON/XOFF"},
      {{Command::SetControl, comport::kFlowXonXoff},
       {Command::SetControl, comport::kDtrOn},
       false,
       false,
       "flow control XON/XOFF"},
      {{Command::SetControl, comport::kDtrOn},
       {Command::SetControl, comport::kDtrOff},
       true,
       true,
       "DTR on"},
      {{Command::SetControl, comport::kDtrOn},
       {Command::SetControl, comport::kRtsOn},
       false,
       true,
       "DTR on"},
      {{Command::SetControl, comport::kRtsOff},
       {Command::SetControl, comport::kRtsOff},
       true,
       true,
       "RTS off"},
      {{Command::SetLineStateMask, 0x40},
       {Command::SetLineStateMask, 0},
       true,
       true,
       "line state mask 64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(comport::Answers(c.answer, c.request), c.belongs) << c.text;
    EXPECT_EQ(comport::AnswerOptional(c.request), c.optional) << c.text;
    EXPECT_EQ(comport::SettingText(c.request), c.text);
  }
  // Takes the wire code, where odd is 2, and not the record's code. A value without a name comes
  // out as its number.
  EXPECT_EQ(comport::ValueText(Command::SetParity, 2), "odd");
  EXPECT_EQ(comport::ValueText(Command::SetParity, 9), "9");
}

TEST(NetPortNameRules, NamesAreSchemeHostAndPort) {
  using P = NetPortName::Protocol;
  const struct {
    const char* text;
    // Tells only whether the name is meant for the network. It stays true for a malformed address,
    // so such a name can be told apart from a local device such as COM7; a scheme not on the list,
    // such as telnet, counts as local too.
    bool scheme;
    // The scheme matches in either case, but the host keeps its spelling. Brackets are for IPv6
    // only and are not stored, while a zone such as %eth0 is. The port must be 1 to 65535, digits
    // only, with nothing after it.
    std::optional<NetPortName> name;
  } cases[] = {
      {"rfc2217://127.0.0.1:7001", true, NetPortName{P::Rfc2217, "127.0.0.1", 7001}},
      {"socket://lab-a:2000", true, NetPortName{P::RawTcp, "lab-a", 2000}},
      {"RFC2217://Lab-B.example:65535", true, NetPortName{P::Rfc2217, "Lab-B.example", 65535}},
      {"rfc2217://[::1]:7001", true, NetPortName{P::Rfc2217, "::1", 7001}},
      {"socket://[fe80::1%eth0]:1", true, NetPortName{P::RawTcp, "fe80::1%eth0", 1}},
      {"rfc2217://::1:7001", true, std::nullopt},  // IPv6 needs its brackets
      {"rfc2217://[127.0.0.1]:7001", true, std::nullopt},
      {"rfc2217://host", true, std::nullopt},
      {"rfc2217://host:", true, std::nullopt},
      {"rfc2217://:7001", true, std::nullopt},
      {"rfc2217://host:0", true, std::nullopt},
      {"rfc2217://host:65536", true, std::nullopt},
      {"rfc2217://host:70a", true, std::nullopt},
      {"rfc2217://user@host:7001", true, std::nullopt},
      {"rfc2217://host:7001/path", true, std::nullopt},
      {"rfc2217://[::1]7001", true, std::nullopt},
      {"/dev/ttyUSB0", false, std::nullopt},
      {"COM7", false, std::nullopt},
      {"telnet://host:23", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasNetScheme(c.text), c.scheme) << c.text;
    EXPECT_EQ(ParseNetPortName(c.text), c.name) << c.text;
  }
}

}  // namespace
