// The indicator lamp's rule: each lamp follows its own notification of the port it is bound to,
// and every change repaints it and then lets the front end handle every pending event.
#include <gtest/gtest.h>

#include "recording_view.h"

namespace {

class LampRule : public ::testing::Test {
 protected:
  RecordingView view;
  TComPort port;
  TComLed connection{view, lsConn};
  TComLed transmit{view, lsTx};
};

TEST_F(LampRule, LampsStartUnlitAndBindingTellsThemNothing) {
  connection.SetComPort(&port);
  transmit.SetComPort(&port);
  EXPECT_FALSE(connection.Lit());
  EXPECT_FALSE(transmit.Lit());
  EXPECT_EQ(connection.ComPort(), &port);
  EXPECT_EQ(connection.Kind(), lkRedLight);
  EXPECT_TRUE(view.lampRepaints.empty());
}

TEST_F(LampRule, EachLampFollowsOnlyItsOwnNotification) {
  struct Step {
    bool connection;  // which notification
    bool on;
    bool connectionLit, transmitLit;
  };
  const Step steps[] = {{true, true, true, false},
                        {false, true, true, true},
                        {false, false, true, false},
                        {true, false, false, false},
                        {false, true, false, true}};  // closing does not put the transmit lamp out
  for (const Step& s : steps) {
    if (s.connection) {
      connection.ConnectionChanged(s.on);
      transmit.ConnectionChanged(s.on);
    } else {
      connection.TransmissionChanged(s.on);
      transmit.TransmissionChanged(s.on);
    }
    EXPECT_EQ(connection.Lit(), s.connectionLit);
    EXPECT_EQ(transmit.Lit(), s.transmitLit);
  }
  // One repaint per change of the lamp that listens to it.
  EXPECT_EQ(view.lampRepaints.size(), std::size(steps));
}

TEST_F(LampRule, AChangeRepaintsThenHandlesPendingEventsBeforeReturning) {
  bool handled = false;
  bool litWhenHandled = false;
  view.onLampRepaint = [&](const TComLed& lamp) {
    EXPECT_FALSE(handled);  // the repaint is asked for first
    EXPECT_TRUE(lamp.Lit());
  };
  view.Input([&] {
    handled = true;
    litWhenHandled = transmit.Lit();
  });
  transmit.TransmissionChanged(true);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(litWhenHandled);
  EXPECT_EQ(view.pendingEventRuns, 1);
}

TEST_F(LampRule, AnUnboundLampHearsNothingFromThePort) {
  transmit.SetComPort(&port);
  transmit.SetComPort(nullptr);
  port.WriteStr(u"");  // nothing to send, nothing notified
  EXPECT_TRUE(view.lampRepaints.empty());
  EXPECT_EQ(transmit.ComPort(), nullptr);
}

}  // namespace
