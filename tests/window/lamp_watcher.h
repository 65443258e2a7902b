// An indicator bound to a window's port after the window's own lamps: it hears each notification
// once they have reacted, so it sees what the lamps show at that moment.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "window/main_window.h"

struct Moment {
  enum What { Connection, Transmission } what;
  bool on;
  bool connectionLamp;
  bool transmitLamp;
  TransferPhase phase;
};

class LampWatcher : public ComIndicator {
 public:
  explicit LampWatcher(MainWindow& window) : window_(window) {
    window_.ComPort().BindIndicator(*this);
  }
  ~LampWatcher() override { Unbind(); }
  void Unbind() {
    if (bound_) window_.ComPort().UnbindIndicator(*this);
    bound_ = false;
  }

  void ConnectionChanged(bool on) override { Record(Moment::Connection, on); }
  void TransmissionChanged(bool on) override { Record(Moment::Transmission, on); }

  std::vector<Moment> moments;
  std::function<void(const Moment&)> onMoment;

 private:
  void Record(Moment::What what, bool on) {
    moments.push_back(
        {what, on, window_.ConnectionLamp().Lit(), window_.TransmitLamp().Lit(), window_.Phase()});
    if (onMoment) onMoment(moments.back());
  }

  MainWindow& window_;
  bool bound_ = true;
};

// What one whole transfer shows: the connection lamp lit from the opening to the closing, and
// between them only transmissions, each while the port is lit and the window is sending.
inline void ExpectLampsFollowedOneTransfer(const std::vector<Moment>& moments) {
  ASSERT_GE(moments.size(), 2u);
  EXPECT_EQ(moments.front().what, Moment::Connection);
  EXPECT_TRUE(moments.front().on);
  EXPECT_TRUE(moments.front().connectionLamp);
  EXPECT_EQ(moments.back().what, Moment::Connection);
  EXPECT_FALSE(moments.back().on);
  EXPECT_FALSE(moments.back().connectionLamp);
  for (std::size_t i = 1; i + 1 < moments.size(); ++i) {
    const Moment& m = moments[i];
    ASSERT_EQ(m.what, Moment::Transmission) << i;
    EXPECT_TRUE(m.connectionLamp) << i;
    EXPECT_EQ(m.phase, TransferPhase::Sending) << i;
  }
}
