#include "app/qt/lamp_widget.h"

#include <QPainter>

#include "app/qt/lamp_picture.h"
#include "window/layout.h"

LampWidget::LampWidget(QWidget* parent)
    : QWidget(parent),
      litPicture_(LoadLampPicture(QStringLiteral("LEDREDON"))),
      unlitPicture_(LoadLampPicture(QStringLiteral("LEDREDOFF"))) {
  setFocusPolicy(Qt::NoFocus);
}

void LampWidget::Repaint() {
  update();
  emit Changed(Lit());
}

void LampWidget::paintEvent(QPaintEvent*) {
  const QImage& picture = Lit() ? litPicture_ : unlitPicture_;
  QPainter painter(this);
  painter.drawImage(QPoint(CentredOffset(width(), picture.width()), CentredOffset(height(), picture.height())),
                    picture);
}
