#include "app/qt/frame_centring.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "window/layout.h"

namespace {

constexpr int kPollMs = 20;
// Without a window manager no frame ever comes; after this long it is no longer looked for.
constexpr int kPollLimit = 100;

}  // namespace

QMargins FrameMargins(const QWidget& window) {
  // The platform window's margins, not the widget's frame geometry: the widget takes the frame
  // again only when the window moves on the screen, and a window manager that frames a window
  // around its client area where it stands (fluxbox) never moves it.
  const QWindow* handle = window.windowHandle();
  return handle ? handle->frameMargins() : QMargins();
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
  Place(window, assumed_);
  awaitingFrame_ = !framed;
  checks_ = 0;
  if (awaitingFrame_) poll_.start();
}

void FrameCentring::Place(QWidget& window, QMargins frame) {
  const QSize outer = window.size().grownBy(frame);
  const LayoutRect place =
      CentredIn(LayoutRect{area_.left(), area_.top(), area_.width(), area_.height()},
                LayoutSize{outer.width(), outer.height()});
  // The client area is placed, so the frame the widget believes in (possibly none yet) does not
  // matter: move() places the widget's idea of its frame.
  const QPoint client(place.left + frame.left(), place.top + frame.top());
  window.move(client - (window.geometry().topLeft() - window.pos()));
}

void FrameCentring::FrameMayHaveChanged(QWidget& window) {
  if (!awaitingFrame_) return;
  const QMargins frame = FrameMargins(window);
  if (frame.isNull()) return;
  awaitingFrame_ = false;
  poll_.stop();
  if (frame != assumed_) Place(window, frame);
}
