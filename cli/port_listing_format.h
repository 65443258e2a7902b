// The port listing as text: one port a line for people, or JSON for programs. Pure functions of
// the details, so every form is tested without a port.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "serial/port_details.h"

// One line a port: its name, padded to the longest name, then what is known of it, e.g.
//   /dev/ttyUSB0    FT232R USB UART (FTDI), USB 0403:6001, serial A50285BI, driver ftdi_sio
//   /dev/shm/ttyV0  pseudo-terminal /dev/pts/3
// A port the system says nothing of is its name alone. Control characters and bytes that are
// not UTF-8 show as U+FFFD, so each port stays on its line. No ports: no lines.
std::string FormatPortListing(const std::vector<PortDetails>& ports);

// A JSON array with one object a port (one a line), every object with the same keys in the same
// order: "name", "driver", "usb_vendor_id", "usb_product_id", "manufacturer", "product",
// "serial_number", "friendly_name", "link_target"; what the system does not say is null.
std::string FormatPortListingJson(const std::vector<PortDetails>& ports);

// A JSON string literal, quotes included: quote, backslash and control characters escaped,
// bytes that are not UTF-8 as \ufffd; other characters as they are.
std::string JsonString(std::string_view text);
