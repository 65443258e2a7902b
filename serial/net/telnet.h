// The Telnet layer of a remote port: commands, option negotiation and IAC escaping, as pure
// functions and one streaming parser, so the rules can be checked without a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telnet {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kOptionBinary = 0;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptionComPort = 44;

// Data bytes as they go on the connection: every 0xFF doubled.
std::string EscapeIac(std::string_view data);

// One option's state on one side of the connection: ours (WILL/WONT, the server's DO/DONT
// asks us) or the server's (its WILL/WONT, our DO/DONT asks it).
struct OptionSide {
  bool enabled = false;
  bool asked = false;  // we sent our request and wait for the answer
};

// What we want of an option: which sides we enable when asked, and ask for ourselves.
struct OptionWish {
  bool usLocal = false;     // we WILL it
  bool serverSide = false;  // we want the server to WILL it (we DO)
};
OptionWish WishFor(std::uint8_t option);

// The answer to one negotiation command from the server (DO/DONT for our side, WILL/WONT for
// the server's), given whether we want that side enabled; the side's state is updated. nullopt:
// no answer is due.
std::optional<std::uint8_t> AnswerNegotiation(std::uint8_t verb, bool wanted, OptionSide& side);

// What arrives, cut into its parts. Fed in pieces of any size; a command or a subnegotiation
// split across pieces is kept until its end has come.
class Parser {
 public:
  struct Event {
    enum class Kind { Data, Negotiation, Subnegotiation, Command };
    Kind kind = Kind::Data;
    std::uint8_t verb = 0;    // Negotiation: WILL/WONT/DO/DONT; Command: the command byte
    std::uint8_t option = 0;  // Negotiation, Subnegotiation
    std::string bytes;        // Data; Subnegotiation: its payload after the option, unescaped
    bool operator==(const Event&) const = default;
  };
  void Feed(std::string_view input, std::vector<Event>& events);

 private:
  enum class State { Data, Iac, Verb, SubOption, Sub, SubIac };
  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::uint8_t option_ = 0;
  std::string sub_;
};

}  // namespace telnet
