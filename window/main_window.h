// What the main window decides, without a toolkit: the installer detection at the first showing
// and the status line, the Transfer, Config and Close commands, the lamps bound to the window's
// one port, and the error box for every error a command lets out. A front end implements the
// view, forwards its events here and draws what it is told.
#pragma once

#include <exception>
#include <string>

#include "serial/com_port.h"
#include "serial/port_list.h"
#include "transfer/installer/installer_choice.h"
#include "transfer/installer_transfer.h"
#include "transfer/transfer_host.h"
#include "window/com_led.h"
#include "window/installer_status.h"
#include "window/main_window_view.h"
#include "window/setup_form.h"
#include "window/transfer_phase.h"

class MainWindow : private TransferHost {
 public:
  // title: the application title, the caption of every message box. layer: where the port's
  // devices come from; listPorts: where the settings dialog's port names come from.
  MainWindow(MainWindowView& view, std::string title, ComDeviceLayer& layer = PlatformDeviceLayer(),
             PortListSource listPorts = ListSerialPorts);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The window is about to be shown: the first time, looks for the installer and sets the status
  // line and the Transfer button; later showings change nothing.
  void OnShow();
  // The buttons. Errors never leave these: they are shown in the error box. What each does while
  // a transfer runs is CommandGate's rule (window/transfer_phase.h).
  // Transfer: while it runs the status line counts the lines; afterwards it shows again what it
  // showed before. A close asked for meanwhile is honoured once it has returned, failed or not.
  void OnTransferPressed();
  void OnConfigPressed();
  void OnClosePressed();
  // The window is asked to close (close box, Alt+F4, the Close button). False while a transfer
  // runs: the request is recorded and honoured once the transfer has returned.
  bool OnCloseRequested();
  // The program is asked to end from outside (a signal): the window closes as for a close
  // request, and a running transfer stops at its next line boundary instead of running to its
  // end. From then on errors go to the view's error line, not into a box nobody will dismiss.
  void OnEndRequested();
  // An error that escaped outside the window's commands (the event loop itself): shown the same
  // way.
  void ShowError(const std::exception& error);

  TComPort& ComPort() { return port_; }
  TComLed& ConnectionLamp() { return connectionLamp_; }
  TComLed& TransmitLamp() { return transmitLamp_; }
  const std::string& Title() const { return title_; }
  InstallerChoice Choice() const { return choice_; }
  TransferPhase Phase() const { return gate_.Phase(); }
  bool CloseRequested() const { return gate_.CloseDeferred(); }
  bool EndRequested() const { return gate_.Ending(); }

 private:
  // Runs a command; an error it lets out is shown in the error box, and the window stays usable.
  template <class Command>
  void Dispatch(Command command);

  // Shows the status line of the first showing again, and no progress on the taskbar.
  void EndProgress();

  // TransferHost
  void ShowProgress(const TransferProgress& progress) override;
  bool StopRequested() const override { return gate_.Ending(); }

  MainWindowView& view_;
  std::string title_;
  PortListSource listPorts_;
  // Destroyed in reverse order: the lamps unbind before the port goes, which closes a device
  // still open without telling anyone.
  TComPort port_;
  TComLed connectionLamp_;
  TComLed transmitLamp_;
  InstallerTransfer transfer_{port_, *this};
  InstallerChoice choice_ = InstallerChoice::None;
  InstallerStatus status_{"", kStatusNavy,
                          true};  // what the status line shows when no transfer runs
  bool progressShown_ = false;
  bool shown_ = false;
  CommandGate gate_;
};
