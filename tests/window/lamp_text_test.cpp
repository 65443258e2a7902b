// The words a screen reader gets for each lamp and state.
#include <gtest/gtest.h>

#include "window/lamp_text.h"

namespace {

// Pairs both signals with both lit states, showing that the name follows the signal alone and the
// On or Off word the lit flag alone.
TEST(LampText, NamesAndStates) {
  struct Case {
    const char* what;
    TLedSignal signal;
    bool lit;
    std::string_view name, state;
  };
  const Case cases[] = {
      {"connection lamp unlit", lsConn, false, "Port open", "Off"},
      {"connection lamp lit", lsConn, true, "Port open", "On"},
      {"transmit lamp unlit", lsTx, false, "Transmitting", "Off"},
      {"transmit lamp lit", lsTx, true, "Transmitting", "On"},
  };
  for (const Case& c : cases) {
    // The loop goes on after a mismatch, so the label tells which row failed.
    EXPECT_EQ(LampName(c.signal), c.name) << c.what;
    EXPECT_EQ(LampStateText(c.lit), c.state) << c.what;
  }
}

}  // namespace
