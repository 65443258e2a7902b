/*
 * Passes on to the lamp only the port notification that its signal selects; the other one is
 * ignored.
 */
#include "window/com_led.h"

TComLed::TComLed(ComLedView& view, TLedSignal signal, TLedKind kind)
    : view_(view), signal_(signal), kind_(kind) {}

TComLed::~TComLed() { SetComPort(nullptr); }

void TComLed::SetComPort(TComPort* port) {
  if (port_ == port) return;
  if (port_) port_->UnbindIndicator(*this);
  port_ = port;
  if (port_) port_->BindIndicator(*this);
}

void TComLed::ConnectionChanged(bool on) {
  if (signal_ == lsConn) Change(on);
}

void TComLed::TransmissionChanged(bool on) {
  if (signal_ == lsTx) Change(on);
}

void TComLed::Change(bool lit) {
  // Stored before the two calls, so a repaint or an event handled inside them already sees the new
  // state.
  lit_ = lit;
  view_.RepaintLamp(*this);
  view_.ProcessPendingEvents();
}
