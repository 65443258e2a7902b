/*
 * Formats the details of serial ports as aligned lines for people or as a JSON array. Both take
 * the texts through UTF-16, so that characters can be counted and tested one unit at a time, and
 * back to UTF-8 at the end. They treat control characters differently: the lines replace them,
 * which loses them, while JSON escapes them and keeps their values. Details that are empty are
 * left out of the lines but appear as null in JSON.
 */
#include "cli/port_listing_format.h"

#include <algorithm>
#include <cstdint>

#include "text/utf16.h"
#include "text/utf8.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The C0 controls, tab and line feed among them, and DEL.
bool IsControl(char16_t unit) { return unit < 0x20 || unit == 0x7F; }

// The text for a terminal: nothing that moves the cursor or breaks the line; bytes that are not
// UTF-8 replaced.
std::string Printable(std::string_view text) {
  std::u16string units = Utf16FromUtf8(text);
  std::replace_if(units.begin(), units.end(), IsControl, kReplacement);
  return Utf8FromUtf16(units);
}

// Characters, not bytes: a surrogate pair is one.
std::size_t Width(std::string_view printable) {
  const std::u16string units = Utf16FromUtf8(printable);
  return static_cast<std::size_t>(
      std::count_if(units.begin(), units.end(), [](char16_t u) { return !IsLowSurrogate(u); }));
}

// What is known of a port, the most telling first.
std::string Description(const PortDetails& port) {
  // Each known detail becomes one part, and the commas are added only when joining, so missing
  // details leave no gaps.
  std::vector<std::string> parts;
  if (!port.product.empty())
    parts.push_back(port.manufacturer.empty() ? port.product
                                              : port.product + " (" + port.manufacturer + ")");
  else if (!port.manufacturer.empty())
    parts.push_back(port.manufacturer);
  if (!port.friendlyName.empty()) parts.push_back(port.friendlyName);
  // One known half is enough: vendor "1a2b" without a product gives "USB 1a2b:?".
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

// The bare word null, without quotes, so a reader can tell an unknown detail from a text.
std::string JsonValue(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // Collecting whole runs also keeps the two halves of a surrogate pair together; converted one
  // unit at a time, neither half would be a valid character.
  std::u16string plain;  // characters kept as they are, written out as UTF-8 in one go
  const auto flush = [&] {
    out += Utf8FromUtf16(plain);
    plain.clear();
  };
  for (const char16_t unit : Utf16FromUtf8(text)) {
    const char* escape = nullptr;
    switch (unit) {
      case u'"':
        escape = "\\\"";
        break;
      case u'\\':
        escape = "\\\\";
        break;
      case u'\b':
        escape = "\\b";
        break;
      case u'\f':
        escape = "\\f";
        break;
      case u'\n':
        escape = "\\n";
        break;
      case u'\r':
        escape = "\\r";
        break;
      case u'\t':
        escape = "\\t";
        break;
      case kReplacement:
        escape = "\\ufffd";
        break;  // visible as what it is: a byte that was not UTF-8
      default:
        break;
    }
    if (!escape && !IsControl(unit)) {
      plain += unit;
      continue;
    }
    // The run collected so far must go out before the escape, or the characters would change
    // places.
    flush();
    if (escape)
      out += escape;
    else
      out += std::string("\\u00") + kHex[unit >> 4] + kHex[unit & 0xF];
  }
  // Writes the run after the last escape, or the whole text if nothing was escaped.
  flush();
  return out + "\"";
}

std::string FormatPortListing(const std::vector<PortDetails>& ports) {
  std::size_t nameWidth = 0;
  // Measured on the printable form, the one printed below, so no name is wider than nameWidth and
  // the unsigned subtraction there cannot wrap.
  for (const PortDetails& port : ports)
    nameWidth = std::max(nameWidth, Width(Printable(port.name)));
  std::string out;
  for (const PortDetails& port : ports) {
    const std::string name = Printable(port.name);
    const std::string description = Printable(Description(port));
    out += name;
    // With a longest name of 7, a name of 4 gets 5 blanks, so descriptions start in one column; a
    // port without a description gets no trailing blanks.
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
    // The name goes through JsonString directly, so it stays a string even when empty.
    out += "  {\"name\": " + JsonString(p.name) + ", \"driver\": " + JsonValue(p.driver) +
           ", \"usb_vendor_id\": " + JsonValue(p.usbVendorId) +
           ", \"usb_product_id\": " + JsonValue(p.usbProductId) +
           ", \"manufacturer\": " + JsonValue(p.manufacturer) +
           ", \"product\": " + JsonValue(p.product) +
           ", \"serial_number\": " + JsonValue(p.serialNumber) +
           ", \"friendly_name\": " + JsonValue(p.friendlyName) +
           ", \"link_target\": " + JsonValue(p.linkTarget) + "}";
    // JSON allows no comma after the last element.
    out += i + 1 < ports.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}
