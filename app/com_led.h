// The indicator lamp: a red light bound to a port object, lit or unlit by its notifications.
#pragma once

#include <QImage>
#include <QWidget>

#include "serial/com_indicator.h"
#include "serial/com_port.h"

// Which notification drives the lamp.
enum TLedSignal { lsConn, lsTx };
// The lamp's pictures; the red light is the only kind this program uses.
enum TLedKind { lkRedLight };

class TComLed : public QWidget, public ComIndicator {
  Q_OBJECT

 public:
  TComLed(QWidget* parent, TLedSignal signal, TLedKind kind = lkRedLight);
  ~TComLed() override;

  // Binds to the port (nullptr: to none); a lamp is bound to one port at most.
  void SetComPort(TComPort* port);
  TComPort* ComPort() const { return port_; }
  TLedSignal Signal() const { return signal_; }
  bool Lit() const { return lit_; }

  void ConnectionChanged(bool on) override;
  void TransmissionChanged(bool on) override;

 signals:
  // Each notification that reached this lamp, emitted once the state is set and before pending
  // events are processed.
  void Changed(bool lit);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Sets the state, asks for a repaint, then lets every pending event of this thread be handled:
  // during a transfer this is when the window redraws, takes input and handles line events.
  void Change(bool lit);

  TLedSignal signal_;
  TComPort* port_ = nullptr;
  bool lit_ = false;
  QImage litPicture_;
  QImage unlitPicture_;
};
