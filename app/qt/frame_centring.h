// Centres a top-level window on the screen with its frame. A window manager adds the frame only
// after the first showing; when the outer size then changes, the window is centred once more.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

class FrameCentring {
 public:
  // Centres the window's outer rectangle, as far as it is known now, in the area.
  void Centre(QWidget& window, const QRect& area);
  // From the window's move and resize events: centres again, once, if its frame has changed
  // the outer size since the centring.
  void FrameMayHaveChanged(QWidget& window);

 private:
  QRect area_;
  QSize centredOuter_;
  bool awaitingFrame_ = false;
};
