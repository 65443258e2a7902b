#include "app/main_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <exception>

#include "app/error_text.h"
#include "app/installer_detection.h"
#include "app/installer_status.h"

namespace {

QFont WindowFont(bool bold = false) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  font.setBold(bold);
  return font;
}

}  // namespace

TForm1::TForm1(const QString& title, MessageBoxes& boxes, ComDeviceLayer& layer)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      ComPort(layer),
      Button1(this),
      Button2(this),
      Button3(this),
      ComLed1(this, lsConn, lkRedLight),
      ComLed2(this, lsTx, lkRedLight),
      Label1(this),
      title_(title),
      boxes_(boxes) {
  BuildControls();
  // Line events the port's watcher hands over are handled whenever this thread processes its
  // events, the lamps' nested processing included.
  ComPort.SetUiWaker([this] {
    QMetaObject::invokeMethod(
        this, [this] { Dispatch([this] { ComPort.ProcessHandedOverEvents(); }); }, Qt::QueuedConnection);
  });
  Dispatch([this] { FormCreate(); });
}

TForm1::~TForm1() {
  ComPort.SetUiWaker({});
  ComLed1.SetComPort(nullptr);
  ComLed2.SetComPort(nullptr);
}

void TForm1::BuildControls() {
  setWindowTitle(QStringLiteral("VESKA インストーラ転送ツール"));
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, background.color(QPalette::Button));
  setPalette(background);
  setFont(WindowFont());
  resize(399, 70);  // the design size; FormCreate sets the real client size

  Label1.setGeometry(8, 8, 329, 25);
  Label1.setFont(WindowFont(true));
  Label1.setAlignment(Qt::AlignCenter);
  QPalette navy = Label1.palette();
  navy.setColor(QPalette::WindowText, StatusNavy());
  Label1.setPalette(navy);

  ComLed1.setGeometry(343, 8, 25, 25);
  ComLed2.setGeometry(368, 8, 25, 25);
  ComLed1.SetComPort(&ComPort);
  ComLed2.SetComPort(&ComPort);

  Button2.setGeometry(8, 35, 125, 25);
  Button2.setText(QStringLiteral("Config"));
  Button1.setGeometry(139, 35, 125, 25);
  Button1.setText(QStringLiteral("Transfer VESKA installer"));
  Button3.setGeometry(270, 35, 125, 25);
  Button3.setText(QStringLiteral("Close"));
  for (PushButton* button : {&Button1, &Button2, &Button3}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
  }
  setTabOrder(&Button2, &Button1);
  setTabOrder(&Button1, &Button3);

  connect(&Button1, &QPushButton::clicked, this, [this] { OnTransferPressed(); });
  SetConfigInert(false);
  connect(&Button3, &QPushButton::clicked, this, [this] { Dispatch([this] { Button3Click(); }); });
}

void TForm1::FormCreate() {
  // Height first, then width, both from the Close button: 35 + 25 + 8 by 270 + 125 + 8.
  const QRect close = Button3.geometry();
  const int height = close.top() + close.height() + 8;
  const int width = close.left() + close.width() + 8;
  setFixedSize(width, height);
}

void TForm1::FormShow() {
  choice_ = DetectInstaller();
  const InstallerStatus status = StatusFor(choice_);
  Label1.setText(status.text);
  QPalette colour = Label1.palette();
  colour.setColor(QPalette::WindowText, status.color);
  Label1.setPalette(colour);
  if (!status.transferEnabled) Button1.setEnabled(false);
}

void TForm1::Button1Click() {
  // A press taken while a transfer runs (at a lamp change) starts nothing: the transfer must be
  // the port's only user.
  if (transfer_.Running()) return;
  transfer_.Run(choice_);
}

void TForm1::Button2Click() { ComPort.ShowSetupDialog(); }

void TForm1::Button3Click() { close(); }

void TForm1::OnTransferPressed() {
  Dispatch([this] { Button1Click(); });
  // A close asked for while the transfer ran ends the program now that it has returned.
  if (closeRequested_ && !transfer_.Running()) close();
}

void TForm1::SetConfigInert(bool inert) {
  if (inert == !configAttached_) return;
  if (inert) {
    disconnect(configConnection_);
  } else {
    configConnection_ =
        connect(&Button2, &QPushButton::clicked, this, [this] { Dispatch([this] { Button2Click(); }); });
  }
  configAttached_ = !inert;
}

void TForm1::ShowDone() { boxes_.ShowMessage(this, title_, QStringLiteral("Done.")); }

template <class Handler>
void TForm1::Dispatch(Handler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
}

void TForm1::ShowErrorBox(const char* message) {
  boxes_.ShowError(this, title_, ErrorBoxText(QString::fromUtf8(message)));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!showHandlerAttached_ || event->spontaneous()) return;
  // Detection runs at the first showing only; restoring a minimized window does not repeat it.
  showHandlerAttached_ = false;
  CentreOnScreen();
  Dispatch([this] { FormShow(); });
}

void TForm1::CentreOnScreen() {
  const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!where) return;
  QRect frame = frameGeometry();
  frame.moveCenter(where->geometry().center());
  move(frame.topLeft());
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (transfer_.Running()) {
    // The transfer goes on to its end; the program ends once it has returned.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Button2.setFocus(Qt::ActiveWindowFocusReason);
}
