// Port names that are network addresses: rfc2217://HOST:PORT (a port server speaking the Telnet
// port option) and socket://HOST:PORT (raw TCP: bytes only). HOST is a name, an IPv4 address or
// an IPv6 address in brackets ([::1]:7001).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NetPortName {
  enum class Protocol { Rfc2217, RawTcp };
  Protocol protocol = Protocol::Rfc2217;
  std::string host;  // without brackets
  std::uint16_t port = 0;
  bool operator==(const NetPortName&) const = default;
};

// True when the name starts with one of the two schemes (letter case ignored): such a name is
// never a local device's.
bool HasNetScheme(std::string_view name);
// nullopt when the name is not a well-formed network port name.
std::optional<NetPortName> ParseNetPortName(std::string_view name);
