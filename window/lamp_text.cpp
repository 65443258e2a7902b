/*
 * Maps lamp values to string literals, so the returned views stay valid.
 */
#include "window/lamp_text.h"

std::string_view LampName(TLedSignal signal) {
  switch (signal) {
    case lsConn:
      return "Port open";
    case lsTx:
      return "Transmitting";
  }
  // Reached only with a value outside the enumerators.
  return "Lamp";
}

std::string_view LampStateText(bool lit) { return lit ? "On" : "Off"; }
