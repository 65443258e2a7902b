// The main window drawn with Qt widgets: the status line, the two lamps and the Config, Transfer
// and Close buttons. What it does is decided by MainWindow; this class draws and wires.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

#include "app/qt/announcement_pace.h"
#include "app/qt/com_setup_frm.h"
#include "app/qt/frame_centring.h"
#include "app/qt/lamp_widget.h"
#include "app/qt/message_boxes.h"
#include "app/qt/push_button.h"
#include "app/qt/posted_work_wake.h"
#include "serial/port_list.h"
#include "window/main_window.h"

class QtMainWindow : public QWidget, public MainWindowView {
  Q_OBJECT

 public:
  // title: the application title, the caption of the message boxes. layer: where the port's
  // devices come from; listPorts: the settings dialog's port names.
  QtMainWindow(const std::string& title, MessageBoxes& boxes,
               ComDeviceLayer& layer = PlatformDeviceLayer(),
               PortListSource listPorts = ListSerialPorts);
  ~QtMainWindow() override;

  MainWindow& Behaviour() { return behaviour_; }
  const MainWindow& Behaviour() const { return behaviour_; }
  TComPort& ComPort() { return behaviour_.ComPort(); }

  PushButton& ConfigButton() { return configButton_; }
  PushButton& TransferButton() { return transferButton_; }
  PushButton& CloseButton() { return closeButton_; }
  QLabel& StatusLine() { return statusLine_; }
  // How often assistive technology hears the status line's text at most; the last text always.
  static constexpr std::chrono::milliseconds kStatusAnnouncementInterval{2000};
  LampWidget& ConnectionLamp() { return connectionLamp_; }
  LampWidget& TransmitLamp() { return transmitLamp_; }

  // MainWindowView
  void SetStatus(const std::string& text, Rgb colour) override;
  void SetTransferEnabled(bool enabled) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void WriteErrorLine(const std::string& caption, const std::string& text) override;
  void PostToUiThread(std::function<void()> work) override;
  void CloseWindow() override;
  void RepaintLamp(const TComLed& lamp) override;
  void ProcessPendingEvents() override;
  bool RunSetupDialog(SetupForm& form) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void CentreOnScreen();

  MessageBoxes& boxes_;
  bool centred_ = false;
  FrameCentring centring_;
  // The widgets outlive the behaviour, whose lamps and port they show.
  PushButton configButton_;
  PushButton transferButton_;
  PushButton closeButton_;
  LampWidget connectionLamp_;
  LampWidget transmitLamp_;
  QLabel statusLine_;
  // The status line counts the lines of a transfer; a screen reader hears its text at this pace.
  AnnouncementPace statusPace_;
  QtSetupDialog setupDialog_;
  // Outlives the behaviour, whose port's watcher posts here until the behaviour has gone.
  PostedWork posted_;
  PostedWorkWake postedWake_{posted_};
  MainWindow behaviour_;
};
