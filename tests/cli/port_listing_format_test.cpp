// The port listing's two forms, as a table of ports and the exact text each gives.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/port_listing_format.h"

namespace {

// Checks the port listing's two formatters and the JSON string escaper against exact expected
// text. Small builders make PortDetails values, which go into a table of cases; both
// PortListingFormat tests take each row, one comparing the text for people and the other the JSON.
// A second table feeds raw bytes straight to JsonString, so an escaping mistake shows up there
// without a whole listing around it. Nothing here looks for real ports, so the results do not
// depend on the machine.
PortDetails Usb() {
  PortDetails p;
  p.name = "/dev/ttyUSB0";
  p.driver = "ftdi_sio";
  // The ids are text, not numbers, so the leading zero of 0403 survives into both forms.
  p.usbVendorId = "0403";
  p.usbProductId = "6001";
  p.manufacturer = "FTDI";
  p.product = "FT232R USB UART";
  p.serialNumber = "A50285BI";
  return p;
}
// Fields left untouched stay empty: the JSON then shows null for them, and the line for people
// leaves them out.
PortDetails Named(const std::string& name) {
  PortDetails p;
  p.name = name;
  return p;
}
// A link target alone is enough to make the line say "pseudo-terminal" followed by that target.
PortDetails Link(const std::string& name, const std::string& target) {
  PortDetails p = Named(name);
  p.linkTarget = target;
  return p;
}
PortDetails Friendly(const std::string& name, const std::string& friendly) {
  PortDetails p = Named(name);
  p.friendlyName = friendly;
  return p;
}
// Takes the port by value, so the change touches a copy and the result can be used inline in a
// table row. The plain function pointer accepts only lambdas without captures.
PortDetails With(PortDetails p, void (*change)(PortDetails&)) {
  change(p);
  return p;
}

// One row of the table: the ports going in and the complete output expected in each form, final
// newlines included.
struct ListingCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits or underscores.
  const char* name;
  std::vector<PortDetails> ports;
  std::string text;
  std::string json;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failure would dump the parameter's raw bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class PortListingFormat : public ::testing::TestWithParam<ListingCase> {};

// The comparison is exact, so a trailing blank, a changed separator or a missing newline fails as
// surely as a wrong word.
TEST_P(PortListingFormat, ForPeople) {
  EXPECT_EQ(FormatPortListing(GetParam().ports), GetParam().text);
}
TEST_P(PortListingFormat, AsJson) {
  EXPECT_EQ(FormatPortListingJson(GetParam().ports), GetParam().json);
}

// The seven members between "name" and "link_target", in output order, for a port that has none of
// them. It ends with a comma and a blank so that "link_target" can follow directly, and a new JSON
// member has to be added here as well as in the rows that spell everything out.
const std::string kNulls =
    "\"driver\": null, \"usb_vendor_id\": null, \"usb_product_id\": null, \"manufacturer\": null, "
    "\"product\": null, \"serial_number\": null, \"friendly_name\": null, ";

// Names are padded to the longest, plus two blanks. In SeveralAligned the longest has 14
// characters and /dev/ttyS0 has 10, so 4 + 2 = 6 blanks follow it. In NonAsciiNameWidth the
// longest has 12 characters but 18 bytes: /dev/shm/ab, with 11, gets 3 blanks, where counting
// bytes would give 9.
INSTANTIATE_TEST_SUITE_P(
    Table, PortListingFormat,
    ::testing::Values(
        ListingCase{"NoPorts", {}, "", "[]\n"},
        ListingCase{"NameAlone",
                    {Named("COM1")},
                    "COM1\n",
                    "[\n  {\"name\": \"COM1\", " + kNulls + "\"link_target\": null}\n]\n"},
        ListingCase{
            "UsbAdapterWithEverything",
            {Usb()},
            "/dev/ttyUSB0  FT232R USB UART (FTDI), USB 0403:6001, serial A50285BI, driver ftdi_sio\n",
            "[\n  {\"name\": \"/dev/ttyUSB0\", \"driver\": \"ftdi_sio\", \"usb_vendor_id\": \"0403\", "
            "\"usb_product_id\": \"6001\", \"manufacturer\": \"FTDI\", \"product\": \"FT232R USB UART\", "
            "\"serial_number\": \"A50285BI\", \"friendly_name\": null, \"link_target\": null}\n]\n"},
        ListingCase{
            "ManufacturerWithoutProduct",
            {With(Usb(),
                  [](PortDetails& p) {
                    // With no product the manufacturer stands alone, without the parentheses it
                    // has after a product name.
                    p.product.clear();
                    p.serialNumber.clear();
                  })},
            "/dev/ttyUSB0  FTDI, USB 0403:6001, driver ftdi_sio\n",
            "[\n  {\"name\": \"/dev/ttyUSB0\", \"driver\": \"ftdi_sio\", \"usb_vendor_id\": \"0403\", "
            "\"usb_product_id\": \"6001\", \"manufacturer\": \"FTDI\", \"product\": null, "
            "\"serial_number\": null, \"friendly_name\": null, \"link_target\": null}\n]\n"},
        ListingCase{
            "ProductIdUnknown",
            {With(Named("/dev/ttyACM0"), [](PortDetails& p) { p.usbVendorId = "2341"; })},
            "/dev/ttyACM0  USB 2341:?\n",
            "[\n  {\"name\": \"/dev/ttyACM0\", \"driver\": null, \"usb_vendor_id\": \"2341\", "
            "\"usb_product_id\": null, \"manufacturer\": null, \"product\": null, \"serial_number\": null, "
            "\"friendly_name\": null, \"link_target\": null}\n]\n"},
        // Names padded to the longest, so the details line up; a port without details gets no
        // trailing blanks.
        ListingCase{
            "SeveralAligned",
            {Named("/dev/ttyAMA0"), Link("/dev/shm/ttyV0", "/dev/pts/3"),
             With(Named("/dev/ttyS0"), [](PortDetails& p) { p.driver = "serial"; })},
            "/dev/ttyAMA0\n"
            "/dev/shm/ttyV0  pseudo-terminal /dev/pts/3\n"
            "/dev/ttyS0      driver serial\n",
            "[\n  {\"name\": \"/dev/ttyAMA0\", " + kNulls +
                "\"link_target\": null},\n"
                "  {\"name\": \"/dev/shm/ttyV0\", " +
                kNulls +
                "\"link_target\": \"/dev/pts/3\"},\n"
                "  {\"name\": \"/dev/ttyS0\", \"driver\": \"serial\", \"usb_vendor_id\": null, "
                "\"usb_product_id\": null, \"manufacturer\": null, \"product\": null, \"serial_number\": null, "
                "\"friendly_name\": null, \"link_target\": null}\n]\n"},
        // Windows: the friendly name, which may hold any character; width counts characters.
        ListingCase{
            "FriendlyNames",
            {Friendly("COM3", "USB Serial Port (COM3)"), Friendly("COM10", "通信ポート (COM10)")},
            "COM3   USB Serial Port (COM3)\n"
            "COM10  通信ポート (COM10)\n",
            "[\n  {\"name\": \"COM3\", \"driver\": null, \"usb_vendor_id\": null, \"usb_product_id\": null, "
            "\"manufacturer\": null, \"product\": null, \"serial_number\": null, "
            "\"friendly_name\": \"USB Serial Port (COM3)\", \"link_target\": null},\n"
            "  {\"name\": \"COM10\", \"driver\": null, \"usb_vendor_id\": null, \"usb_product_id\": null, "
            "\"manufacturer\": null, \"product\": null, \"serial_number\": null, "
            "\"friendly_name\": \"通信ポート (COM10)\", \"link_target\": null}\n]\n"},
        ListingCase{"NonAsciiNameWidth",
                    {Named("/dev/shm/ポート"), Link("/dev/shm/ab", "/dev/pts/1")},
                    "/dev/shm/ポート\n"
                    "/dev/shm/ab   pseudo-terminal /dev/pts/1\n",
                    "[\n  {\"name\": \"/dev/shm/ポート\", " + kNulls +
                        "\"link_target\": null},\n"
                        "  {\"name\": \"/dev/shm/ab\", " +
                        kNulls + "\"link_target\": \"/dev/pts/1\"}\n]\n"},
        // A device's strings are whatever its maker stored: they must not break the line for
        // people nor the string for programs.
        ListingCase{
            "HostileStrings",
            {With(Named("/dev/ttyUSB1"),
                  [](PortDetails& p) {
                    // Quotes and the backslash pass unchanged to people; only the JSON form
                    // escapes them.
                    p.manufacturer = "A \"quoted\"\\maker";
                    // For people each control character becomes U+FFFD, so the port keeps to one
                    // line and the escape sequence that clears a terminal is left as the plain
                    // text "[2J". The JSON keeps the characters, as escapes.
                    p.product = "two\nlines\ttab\x1b[2J";
                    p.serialNumber = std::string("caf\xe9") + "\x7f";
                  })},
            "/dev/ttyUSB1  two\xEF\xBF\xBDlines\xEF\xBF\xBDtab\xEF\xBF\xBD[2J (A \"quoted\"\\maker), "
            "serial caf\xEF\xBF\xBD\xEF\xBF\xBD\n",
            "[\n  {\"name\": \"/dev/ttyUSB1\", \"driver\": null, \"usb_vendor_id\": null, "
            "\"usb_product_id\": null, \"manufacturer\": \"A \\\"quoted\\\"\\\\maker\", "
            "\"product\": \"two\\nlines\\ttab\\u001b[2J\", \"serial_number\": \"caf\\ufffd\\u007f\", "
            "\"friendly_name\": null, \"link_target\": null}\n]\n"}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

struct JsonStringCase {
  const char* name;
  std::string text;
  // The whole literal, with its surrounding quotes.
  std::string literal;
};

void PrintTo(const JsonStringCase& c, std::ostream* os) { *os << c.name; }

class JsonStringEscape : public ::testing::TestWithParam<JsonStringCase> {};

TEST_P(JsonStringEscape, GivesAValidLiteral) {
  EXPECT_EQ(JsonString(GetParam().text), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringEscape,
    ::testing::Values(
        JsonStringCase{"Empty", "", "\"\""},
        JsonStringCase{"Plain", "/dev/ttyUSB0", "\"/dev/ttyUSB0\""},
        JsonStringCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        JsonStringCase{"ShortEscapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        JsonStringCase{"OtherControls", std::string("\x00\x01\x1f\x7f", 4),
                       "\"\\u0000\\u0001\\u001f\\u007f\""},
        JsonStringCase{"SlashKept", "a/b", "\"a/b\""},
        JsonStringCase{"Utf8Kept", "\xC3\xA9\xE3\x83\x9D\xF0\x9F\x98\x80",
                       "\"\xC3\xA9\xE3\x83\x9D\xF0\x9F\x98\x80\""},
        JsonStringCase{"Latin1Byte", "caf\xE9!", "\"caf\\ufffd!\""},
        JsonStringCase{"StrayContinuation", "\x80x", "\"\\ufffdx\""},
        JsonStringCase{"OverlongSlash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        JsonStringCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\""},
        JsonStringCase{"Surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        JsonStringCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        JsonStringCase{"CutShortAtEnd", "ab\xE3\x83", "\"ab\\ufffd\\ufffd\""},
        JsonStringCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""}),
    [](const ::testing::TestParamInfo<JsonStringCase>& info) {
      // Names each test after its row; without this function GoogleTest would number them.
      return std::string(info.param.name);
    });

}  // namespace
