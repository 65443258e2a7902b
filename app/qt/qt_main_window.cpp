/*
 * Builds the fixed-size window and carries calls both ways: button clicks, showing and closing go
 * to behaviour_, which answers through the view methods that set the status, enable Transfer, open
 * boxes and repaint lamps. Work from other threads waits in posted_ until the event loop reaches
 * it. The controls are set up in the constructor's body, once behaviour_, the last member built,
 * has lamps to hand to the widgets.
 */
#include "app/qt/qt_main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <cstdio>
#include <utility>

#include "app/qt/x11_frame_extents.h"
#include "window/main_window_layout.h"

namespace layout = main_window_layout;

namespace {

QFont WindowFont(bool bold = false) {
  QFont font(QString::fromUtf8(layout::kFontFace));
  // Pixels, not points: the text keeps its proportion to the fixed layout whatever the screen's
  // DPI.
  font.setPixelSize(layout::kFontPixelHeight);
  font.setBold(bold);
  return font;
}

QRect ToQRect(const LayoutRect& r) { return QRect(r.left, r.top, r.width, r.height); }

void SetTextColour(QLabel& label, Rgb colour) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
  label.setPalette(palette);
}

}  // namespace

// CustomizeWindowHint drops the default title bar, so the hints listed are the whole of it; there
// is no maximize button, as the size is fixed.
QtMainWindow::QtMainWindow(const std::string& title, MessageBoxes& boxes, ComDeviceLayer& layer,
                           PortListSource listPorts)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      boxes_(boxes),
      configButton_(this),
      transferButton_(this),
      closeButton_(this),
      connectionLamp_(this),
      transmitLamp_(this),
      statusLine_(this),
      statusPace_(AnnouncementPace::Mode::Throttle, kStatusAnnouncementInterval,
                  [this] {
                    // A name of its own: the label then no longer announces each new text itself.
                    if (statusLine_.accessibleName() != statusLine_.text())
                      statusLine_.setAccessibleName(statusLine_.text());
                  }),
      setupDialog_(this),
      behaviour_(*this, title, layer, std::move(listPorts)) {
  BuildControls();
}

QtMainWindow::~QtMainWindow() = default;

void QtMainWindow::BuildControls() {
  setWindowTitle(QString::fromUtf8(layout::kCaption));
  setAutoFillBackground(true);
  QPalette background = palette();
  // The Window role borrows the Button colour, so the automatic fill paints the window like the
  // face of its buttons.
  background.setColor(QPalette::Window, background.color(QPalette::Button));
  setPalette(background);
  setFont(WindowFont());
  // The client size the window is created with replaces the design size at once.
  resize(layout::kDesignClientSize.width, layout::kDesignClientSize.height);
  const LayoutSize client = layout::ClientSize();
  setFixedSize(client.width, client.height);

  statusLine_.setGeometry(ToQRect(layout::kStatusLine));
  statusLine_.setFont(WindowFont(true));
  statusLine_.setAlignment(Qt::AlignCenter);
  SetTextColour(statusLine_, kStatusNavy);

  connectionLamp_.setGeometry(ToQRect(layout::kConnectionLamp));
  transmitLamp_.setGeometry(ToQRect(layout::kTransmitLamp));
  connectionLamp_.Show(&behaviour_.ConnectionLamp());
  transmitLamp_.Show(&behaviour_.TransmitLamp());

  configButton_.setGeometry(ToQRect(layout::kConfigButton));
  configButton_.setText(QString::fromUtf8(layout::kConfigText));
  transferButton_.setGeometry(ToQRect(layout::kTransferButton));
  transferButton_.setText(QString::fromUtf8(layout::kTransferText));
  closeButton_.setGeometry(ToQRect(layout::kCloseButton));
  closeButton_.setText(QString::fromUtf8(layout::kCloseText));
  for (PushButton* button : {&configButton_, &transferButton_, &closeButton_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
  }
  setTabOrder(&configButton_, &transferButton_);
  setTabOrder(&transferButton_, &closeButton_);

  connect(&configButton_, &QPushButton::clicked, this, [this] { behaviour_.OnConfigPressed(); });
  connect(&transferButton_, &QPushButton::clicked, this,
          [this] { behaviour_.OnTransferPressed(); });
  connect(&closeButton_, &QPushButton::clicked, this, [this] { behaviour_.OnClosePressed(); });
}

void QtMainWindow::SetStatus(const std::string& text, Rgb colour) {
  statusLine_.setText(QString::fromStdString(text));
  SetTextColour(statusLine_, colour);
  // The new text is drawn without waiting for the pace. The accessible name follows when the pace
  // calls back and takes the text current at that moment, so one replaced in between is skipped.
  statusPace_.Changed();
}

void QtMainWindow::SetTransferEnabled(bool enabled) { transferButton_.setEnabled(enabled); }

void QtMainWindow::ShowErrorBox(const std::string& caption, const std::string& text) {
  boxes_.ShowError(this, QString::fromStdString(caption), QString::fromStdString(text));
}

void QtMainWindow::ShowMessageBox(const std::string& caption, const std::string& text) {
  boxes_.ShowMessage(this, QString::fromStdString(caption), QString::fromStdString(text));
}

void QtMainWindow::WriteErrorLine(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void QtMainWindow::PostToUiThread(std::function<void()> work) {
  // Queued on this window: dropped if the window is gone before the event loop gets to it.
  posted_.Post(std::move(work));
}

// Passes through closeEvent, so behaviour_ is asked even about a close it started itself.
void QtMainWindow::CloseWindow() { close(); }

void QtMainWindow::RepaintLamp(const TComLed& lamp) {
  // Matched by address: a lamp that neither widget shows is ignored.
  if (&lamp == connectionLamp_.Lamp()) connectionLamp_.Repaint();
  if (&lamp == transmitLamp_.Lamp()) transmitLamp_.Repaint();
}

void QtMainWindow::ProcessPendingEvents() {
  // User input is handled too, so a click or a close can re-enter behaviour_ before this returns.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtMainWindow::RunSetupDialog(SetupForm& form) { return setupDialog_.RunSetupDialog(form); }

void QtMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // behaviour_ is not told of it. A show by the program calls OnShow each time but centres only
  // the first time, so a window the user has moved stays put.
  if (event->spontaneous()) return;
  if (!centred_) {
    centred_ = true;
    CentreOnScreen();
  }
  behaviour_.OnShow();
}

void QtMainWindow::CentreOnScreen() {
  const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
  // The frame's size may be unknown before mapping; zero margins then stand in, and later move and
  // resize events give centring_ another look at the frame. With no screen at all the window is
  // left where it is.
  if (where) centring_.Centre(*this, *where, FrameExtentsBeforeMapping(*this).value_or(QMargins()));
}

void QtMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  centring_.FrameMayHaveChanged(*this);
}

void QtMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  centring_.FrameMayHaveChanged(*this);
}

// The title bar's close button and CloseWindow both arrive here; ignoring the event keeps the
// window open when behaviour_ refuses.
void QtMainWindow::closeEvent(QCloseEvent* event) {
  if (behaviour_.OnCloseRequested())
    event->accept();
  else
    event->ignore();
}

// ActivationChange also comes when the window loses activation, hence the isActiveWindow test.
void QtMainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The first enabled control in tab order takes the focus, which is always Config.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    configButton_.setFocus(Qt::ActiveWindowFocusReason);
}
