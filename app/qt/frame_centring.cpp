#include "app/qt/frame_centring.h"

#include <QScreen>
#include <QWidget>

#include "window/layout.h"

namespace {

constexpr int kPollMs = 20;
// Without a window manager no frame ever comes; after this long it is no longer looked for.
constexpr int kPollLimit = 100;

}  // namespace

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

FrameCentring::FrameCentring() {
  poll_.setInterval(kPollMs);
  QObject::connect(&poll_, &QTimer::timeout, [this] {
    if (window_) FrameMayHaveChanged(*window_);
    if (++checks_ >= kPollLimit) poll_.stop();
  });
}

void FrameCentring::Centre(QWidget& window, const QScreen& screen, QMargins expected) {
  area_ = screen.geometry();
  window_ = &window;
  const QMargins frame = FrameMargins(window);
  const bool framed = !frame.isNull();
  assumed_ = framed ? frame : expected;
  Place(window, assumed_, framed);
  awaitingFrame_ = !framed;
  checks_ = 0;
  if (awaitingFrame_) poll_.start();
}

void FrameCentring::Place(QWidget& window, QMargins frame, bool framed) {
  const QSize outer = window.size().grownBy(frame);
  const LayoutRect place = CentredIn(LayoutRect{area_.left(), area_.top(), area_.width(), area_.height()},
                                     LayoutSize{outer.width(), outer.height()});
  // Until the window is framed its position is that of its client area.
  if (framed)
    window.move(place.left, place.top);
  else
    window.move(place.left + frame.left(), place.top + frame.top());
}

void FrameCentring::FrameMayHaveChanged(QWidget& window) {
  if (!awaitingFrame_) return;
  const QMargins frame = FrameMargins(window);
  if (frame.isNull()) return;
  awaitingFrame_ = false;
  poll_.stop();
  if (frame != assumed_) Place(window, frame, true);
}
