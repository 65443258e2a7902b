#include "cli/port_listing_format.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at the start of text, or 0 if none starts there
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// Calls emit for each character of text: a well-formed sequence as it is, each other byte as
// an empty view (for the caller to replace).
template <typename Emit>
void ForEachCharacter(std::string_view text, Emit emit) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    emit(text.substr(0, length));
    text.remove_prefix(std::max<std::size_t>(length, 1));
  }
}

bool IsControl(std::string_view character) {
  const auto c = static_cast<std::uint8_t>(character[0]);
  return character.size() == 1 && (c < 0x20 || c == 0x7F);
}

// The text for a terminal: nothing that moves the cursor or breaks the line.
std::string Printable(std::string_view text) {
  std::string out;
  ForEachCharacter(text, [&](std::string_view character) {
    out += character.empty() || IsControl(character) ? kReplacement : character;
  });
  return out;
}

std::size_t Width(std::string_view printable) {
  std::size_t characters = 0;
  ForEachCharacter(printable, [&](std::string_view) { ++characters; });
  return characters;
}

// What is known of a port, the most telling first.
std::string Description(const PortDetails& port) {
  std::vector<std::string> parts;
  if (!port.product.empty())
    parts.push_back(port.manufacturer.empty() ? port.product : port.product + " (" + port.manufacturer + ")");
  else if (!port.manufacturer.empty())
    parts.push_back(port.manufacturer);
  if (!port.friendlyName.empty()) parts.push_back(port.friendlyName);
  if (!port.usbVendorId.empty() || !port.usbProductId.empty())
    parts.push_back("USB " + (port.usbVendorId.empty() ? "?" : port.usbVendorId) + ":" +
                    (port.usbProductId.empty() ? "?" : port.usbProductId));
  if (!port.serialNumber.empty()) parts.push_back("serial " + port.serialNumber);
  if (!port.driver.empty()) parts.push_back("driver " + port.driver);
  if (!port.linkTarget.empty()) parts.push_back("pseudo-terminal " + port.linkTarget);
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

std::string JsonValue(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  ForEachCharacter(text, [&](std::string_view character) {
    if (character.empty()) {
      out += "\\ufffd";
      return;
    }
    const auto c = static_cast<std::uint8_t>(character[0]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(character))
          out += std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF];
        else
          out += character;
    }
  });
  return out + "\"";
}

std::string FormatPortListing(const std::vector<PortDetails>& ports) {
  std::size_t nameWidth = 0;
  for (const PortDetails& port : ports) nameWidth = std::max(nameWidth, Width(Printable(port.name)));
  std::string out;
  for (const PortDetails& port : ports) {
    const std::string name = Printable(port.name);
    const std::string description = Printable(Description(port));
    out += name;
    if (!description.empty()) out += std::string(nameWidth - Width(name) + 2, ' ') + description;
    out += '\n';
  }
  return out;
}

std::string FormatPortListingJson(const std::vector<PortDetails>& ports) {
  if (ports.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const PortDetails& p = ports[i];
    out += "  {\"name\": " + JsonString(p.name) + ", \"driver\": " + JsonValue(p.driver) +
           ", \"usb_vendor_id\": " + JsonValue(p.usbVendorId) + ", \"usb_product_id\": " + JsonValue(p.usbProductId) +
           ", \"manufacturer\": " + JsonValue(p.manufacturer) + ", \"product\": " + JsonValue(p.product) +
           ", \"serial_number\": " + JsonValue(p.serialNumber) + ", \"friendly_name\": " + JsonValue(p.friendlyName) +
           ", \"link_target\": " + JsonValue(p.linkTarget) + "}";
    out += i + 1 < ports.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}
