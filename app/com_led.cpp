/*
 * A port notification matching the lamp's signal ends in Change, which handles pending events
 * before the notifying code goes on.
 */
#include "app/com_led.h"

#include <QCoreApplication>
#include <QPainter>

#include "app/lamp_picture.h"

TComLed::TComLed(QWidget* parent, TLedSignal signal, TLedKind /*kind*/)
    : QWidget(parent),
      signal_(signal),
      litPicture_(LoadLampPicture(QStringLiteral("LEDREDON"))),
      unlitPicture_(LoadLampPicture(QStringLiteral("LEDREDOFF"))) {
  setFocusPolicy(Qt::NoFocus);
}

// A port still bound is called here, so it must outlive the lamp or be unbound first.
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
  lit_ = lit;
  update();
  emit Changed(lit);
  // update() only queues the paint; a transfer holding this thread would otherwise leave the old
  // picture showing. Handlers run here can re-enter the window's code.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TComLed::paintEvent(QPaintEvent*) {
  const QImage& picture = lit_ ? litPicture_ : unlitPicture_;
  QPainter painter(this);
  painter.drawImage(CentredOffset(size(), picture.size()), picture);
}
