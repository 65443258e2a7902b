// What a lamp says to assistive technology: which lamp it is, and whether it is lit.
#pragma once

#include <string_view>

#include "window/com_led.h"

// The lamp's accessible name: "Port open" for the connection lamp, "Transmitting" for the
// transmit lamp.
std::string_view LampName(TLedSignal signal);
// The lamp's state in words: "On" when lit, "Off" when not.
std::string_view LampStateText(bool lit);
