// An indicator bound to a window's port after the window's own lamps: it hears each notification
// once they have reacted, so it sees what the lamps show at that moment.
#pragma once

#include <functional>
#include <vector>

#include "window/main_window.h"

struct Moment {
  enum What { Connection, Transmission } what;
  bool on;
  bool connectionLamp;
  bool transmitLamp;
  bool configInert;
};

class LampWatcher : public ComIndicator {
 public:
  explicit LampWatcher(MainWindow& window) : window_(window) { window_.ComPort().BindIndicator(*this); }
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
    moments.push_back({what, on, window_.ConnectionLamp().Lit(), window_.TransmitLamp().Lit(), window_.ConfigInert()});
    if (onMoment) onMoment(moments.back());
  }

  MainWindow& window_;
  bool bound_ = true;
};
