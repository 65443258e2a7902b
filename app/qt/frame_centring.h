// Centres a top-level window on the screen with its frame: the main window and the Setup dialog
// alike, on the screen's whole rectangle (not the part panels leave free), as on Windows. A window
// manager adds the frame only after the first showing, and may not move or resize the client area
// when it does (openbox, fluxbox keep it in place): the frame is looked for until it appears, and
// the window is centred once more if it differs from the frame assumed at the first centring. The
// client area is what is placed, with the frame added around it by the window manager.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QScreen;
class QWidget;

// The frame the window manager has put around the window (or, before mapping, told it will),
// empty while it has none.
QMargins FrameMargins(const QWidget& window);

class FrameCentring {
 public:
  FrameCentring();

  // Centres the window's outer rectangle on the screen. expected: the frame the window is likely
  // to get while it has none yet (that of another window of ours already framed); when the
  // window manager then adds just that frame, the window does not move again.
  void Centre(QWidget& window, const QScreen& screen, QMargins expected = {});
  // From the window's move and resize events: centres again, once, if the frame has come and
  // differs from the one assumed.
  void FrameMayHaveChanged(QWidget& window);

 private:
  void Place(QWidget& window, QMargins frame);

  QRect area_;
  QMargins assumed_;
  bool awaitingFrame_ = false;
  int checks_ = 0;
  QPointer<QWidget> window_;
  // Some window managers frame a window without a move or resize event reaching it.
  QTimer poll_;
};
