// The indicator lamp: lit or unlit, following one notification of the port object it is bound to.
// A front end draws it; the rule of a change is here.
#pragma once

#include "serial/com_indicator.h"
#include "serial/com_port.h"

// Which notification drives the lamp.
enum TLedSignal { lsConn, lsTx };
// The lamp's pictures; the red light is the only kind this program uses.
enum TLedKind { lkRedLight };

class TComLed;

// What a lamp asks of the front end at each change.
class ComLedView {
 public:
  virtual ~ComLedView() = default;
  // Asks for the lamp's area to be drawn again with its new state.
  virtual void RepaintLamp(const TComLed& lamp) = 0;
  // Handles every event pending for the user-interface thread (repaints, input, line events
  // handed over by the port's watcher) and returns when none is left.
  virtual void ProcessPendingEvents() = 0;
};

class TComLed : public ComIndicator {
 public:
  TComLed(ComLedView& view, TLedSignal signal, TLedKind kind = lkRedLight);
  ~TComLed() override;
  TComLed(const TComLed&) = delete;
  TComLed& operator=(const TComLed&) = delete;

  // Binds to the port (nullptr: to none); a lamp is bound to one port at most. Binding does not
  // tell the lamp the port's state.
  void SetComPort(TComPort* port);
  TComPort* ComPort() const { return port_; }
  TLedSignal Signal() const { return signal_; }
  TLedKind Kind() const { return kind_; }
  bool Lit() const { return lit_; }

  void ConnectionChanged(bool on) override;
  void TransmissionChanged(bool on) override;

 private:
  // Sets the state, asks for a repaint, then lets every pending event of this thread be handled:
  // during a transfer this is when the window redraws, takes input and handles line events.
  void Change(bool lit);

  ComLedView& view_;
  TLedSignal signal_;
  TLedKind kind_;
  TComPort* port_ = nullptr;
  bool lit_ = false;
};
