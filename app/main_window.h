// The main window: the status line, the two lamps, and the Transfer, Config and Close commands.
#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include "app/com_led.h"
#include "app/message_boxes.h"
#include "app/push_button.h"
#include "serial/com_port.h"
#include "transfer/installer_choice.h"
#include "transfer/installer_transfer.h"
#include "transfer/transfer_host.h"

class TForm1 : public QWidget, public TransferHost {
  Q_OBJECT

 public:
  // title: the application title, the caption of the message boxes. layer: where the port's
  // devices come from.
  TForm1(const QString& title, MessageBoxes& boxes, ComDeviceLayer& layer = PlatformDeviceLayer());
  ~TForm1() override;

  // Destroyed in reverse order: the controls go first (the lamps unbind), then the port, which
  // closes a device still open without telling anyone.
  TComPort ComPort;
  PushButton Button1;
  PushButton Button2;
  PushButton Button3;
  TComLed ComLed1;
  TComLed ComLed2;
  QLabel Label1;

  void FormCreate();
  void FormShow();
  void Button1Click();
  void Button2Click();
  void Button3Click();

  InstallerChoice Choice() const { return choice_; }
  bool TransferRunning() const { return transfer_.Running(); }
  bool ConfigInert() const { return !configAttached_; }
  bool CloseRequested() const { return closeRequested_; }

  // TransferHost
  void SetConfigInert(bool inert) override;
  void ShowDone() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void CentreOnScreen();
  // Runs a handler; an error it lets out is shown in the error box here, so it never unwinds
  // through the toolkit, and the window stays usable.
  template <class Handler> void Dispatch(Handler handler);
  void ShowErrorBox(const char* message);
  void OnTransferPressed();

  QString title_;
  MessageBoxes& boxes_;
  InstallerChoice choice_ = InstallerChoice::None;
  InstallerTransfer transfer_{ComPort, *this};
  bool showHandlerAttached_ = true;
  bool configAttached_ = false;
  QMetaObject::Connection configConnection_;
  bool closeRequested_ = false;
};
