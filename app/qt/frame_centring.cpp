#include "app/qt/frame_centring.h"

#include <QWidget>

#include "window/layout.h"

void FrameCentring::Centre(QWidget& window, const QRect& area) {
  area_ = area;
  centredOuter_ = window.frameGeometry().size();
  const LayoutRect place = CentredIn(LayoutRect{area.left(), area.top(), area.width(), area.height()},
                                     LayoutSize{centredOuter_.width(), centredOuter_.height()});
  window.move(place.left, place.top);
  awaitingFrame_ = true;
}

void FrameCentring::FrameMayHaveChanged(QWidget& window) {
  if (!awaitingFrame_ || window.frameGeometry().size() == centredOuter_) return;
  Centre(window, area_);
  awaitingFrame_ = false;
}
