/*
 * Turns Telnet traffic into separate events and decides how to answer option requests, without
 * touching a connection. The parser is a state machine that reads byte by byte and keeps its state
 * between calls, so input may be cut anywhere. Its negotiation events carry the verb and option
 * that WishFor and AnswerNegotiation work on. Each side of each option needs its own OptionSide,
 * since the answer depends on what was agreed or asked before.
 */
#include "serial/net/telnet.h"

namespace telnet {

std::string EscapeIac(std::string_view data) {
  std::string out;
  out.reserve(data.size() + 8);
  for (char c : data) {
    out.push_back(c);
    // A single 0xFF would start a command at the receiver: 41 FF 42 goes out as 41 FF FF 42.
    if (static_cast<std::uint8_t>(c) == kIac) out.push_back(c);
  }
  return out;
}

OptionWish WishFor(std::uint8_t option) {
  switch (option) {
    case kOptionBinary:
      return {true, true};
    case kOptionSuppressGoAhead:
      return {true, true};
    // The client side of the port option: we WILL it; the server need not.
    case kOptionComPort:
      return {true, false};
    default:
      return {false, false};
  }
}

std::optional<std::uint8_t> AnswerNegotiation(std::uint8_t verb, bool wanted, OptionSide& side) {
  // Any answer settles our request, a refusal included, so the mark is cleared before the verb is
  // looked at.
  const bool asked = side.asked;
  side.asked = false;
  // Answer a change of state only, and never our own request's answer: that is what keeps two
  // peers from looping.
  const auto unlessAsked = [asked](std::uint8_t reply) {
    return asked ? std::nullopt : std::optional<std::uint8_t>(reply);
  };
  switch (verb) {
    case kDo:
    case kWill:
      // Already on: a repeated request changes nothing and gets no reply.
      if (side.enabled) return std::nullopt;
      // A refusal leaves the state off. For example, DO for an unwanted option is answered WONT,
      // and WILL is answered DONT.
      if (!wanted) return verb == kDo ? kWont : kDont;
      side.enabled = true;
      // If we had sent WILL, the server's DO is its agreement and gets no reply; an unprompted DO
      // gets WILL.
      return unlessAsked(verb == kDo ? kWill : kDo);
    case kDont:
    case kWont:
      if (!side.enabled) return std::nullopt;
      side.enabled = false;
      return unlessAsked(verb == kDont ? kWont : kDont);
    default:
      return std::nullopt;
  }
}

void Parser::Feed(std::string_view input, std::vector<Event>& events) {
  std::string data;
  const auto flushData = [&] {
    if (data.empty()) return;
    events.push_back({Event::Kind::Data, 0, 0, std::move(data)});
    // A moved-from string has no guaranteed content, so it is emptied before more bytes are
    // gathered.
    data.clear();
  };
  for (char ch : input) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::Data:
        if (byte == kIac)
          state_ = State::Iac;
        else
          data.push_back(ch);
        break;
      case State::Iac:
        if (byte == kIac) {  // an escaped 0xFF in the data
          data.push_back(ch);
          state_ = State::Data;
        } else if (byte >= kWill && byte <= kDont) {
          verb_ = byte;
          state_ = State::Verb;
        } else if (byte == kSb) {
          state_ = State::SubOption;
        } else {
          flushData();
          events.push_back({Event::Kind::Command, byte, 0, {}});
          state_ = State::Data;
        }
        break;
      case State::Verb:
        // Data gathered before the command goes out first, so events keep the order of the stream.
        flushData();
        events.push_back({Event::Kind::Negotiation, verb_, byte, {}});
        state_ = State::Data;
        break;
      case State::SubOption:
        option_ = byte;
        sub_.clear();
        state_ = State::Sub;
        break;
      case State::Sub:
        if (byte == kIac)
          state_ = State::SubIac;
        else
          sub_.push_back(ch);
        break;
      case State::SubIac:
        // A doubled 0xFF inside the payload stands for one byte and does not end it.
        if (byte == kIac) {
          sub_.push_back(ch);
          state_ = State::Sub;
        } else if (byte == kSe) {
          flushData();
          events.push_back({Event::Kind::Subnegotiation, 0, option_, std::move(sub_)});
          sub_.clear();
          state_ = State::Data;
        } else {
          // A command inside a subnegotiation that never ended: drop the broken part.
          sub_.clear();
          state_ = State::Data;
        }
        break;
    }
  }
  // Plain data is not held back for the next call; only an unfinished command or subnegotiation
  // stays in the members.
  flushData();
}

}  // namespace telnet
