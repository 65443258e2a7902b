#include "serial/net/net_port_name.h"

#include "serial/com_values.h"

namespace {

constexpr std::string_view kRfc2217 = "rfc2217://";
constexpr std::string_view kRawTcp = "socket://";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The five-digit cap keeps the sum at 99999 or less, so it cannot overflow before the range check;
// "00080" gives 80, while "65536", "0" and "+80" fail.
std::optional<std::uint16_t> PortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

bool HasNetScheme(std::string_view name) {
  return StartsWithIgnoringCase(name, kRfc2217) || StartsWithIgnoringCase(name, kRawTcp);
}

std::optional<NetPortName> ParseNetPortName(std::string_view name) {
  NetPortName result;
  std::string_view rest;
  if (StartsWithIgnoringCase(name, kRfc2217)) {
    rest = name.substr(kRfc2217.size());
  } else if (StartsWithIgnoringCase(name, kRawTcp)) {
    result.protocol = NetPortName::Protocol::RawTcp;
    rest = name.substr(kRawTcp.size());
  } else {
    return std::nullopt;
  }
  std::string_view host, port;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return std::nullopt;
    // For "[::1]:7001" close is 4, so the host is the 3 characters "::1" and the port starts at
    // index 6.
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
    if (host.find(':') == std::string_view::npos)
      return std::nullopt;  // brackets are for IPv6 only
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // An IPv6 address without brackets cannot be told from its port.
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  // The cast keeps bytes from 0x80 up from comparing as negative, and so as control characters,
  // where char is signed.
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '[' || c == ']' || c == '@')
      return std::nullopt;
  const std::optional<std::uint16_t> number = PortNumber(port);
  if (!number) return std::nullopt;
  result.host = std::string(host);
  result.port = *number;
  return result;
}
