#include "cli/port_listing.h"

#include <string>

#include "serial/port_list.h"

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are.
std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 0xF];
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

}  // namespace

void PrintPortListing(std::ostream& out, bool json) {
  const std::vector<std::string> ports = ListSerialPorts();
  if (!json) {
    for (const std::string& name : ports) out << name << '\n';
    return;
  }
  out << '[';
  for (std::size_t i = 0; i < ports.size(); ++i) out << (i ? ",{\"name\":" : "{\"name\":") << JsonString(ports[i]) << '}';
  out << "]\n";
}
