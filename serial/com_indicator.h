// Something bound to a port object that follows its connection and transmission state.
#pragma once

class ComIndicator {
 public:
  virtual ~ComIndicator() = default;
  // Connection: on at the end of a successful Open, off at the end of Close.
  virtual void ConnectionChanged(bool on) = 0;
  // Transmission: on when a write has started, off when the output queue is reported empty.
  virtual void TransmissionChanged(bool on) = 0;
};
