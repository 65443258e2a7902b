#include "window/main_window.h"

#include <utility>

#include "window/error_text.h"
#include "window/installer_detection.h"
#include "window/installer_status.h"

MainWindow::MainWindow(MainWindowView& view, std::string title, ComDeviceLayer& layer, PortListSource listPorts)
    : view_(view),
      title_(std::move(title)),
      listPorts_(std::move(listPorts)),
      port_(layer),
      connectionLamp_(view, lsConn, lkRedLight),
      transmitLamp_(view, lsTx, lkRedLight) {
  connectionLamp_.SetComPort(&port_);
  transmitLamp_.SetComPort(&port_);
  // Line events the port's watcher hands over are handled whenever this thread processes its
  // events, the lamps' nested processing included.
  port_.SetUiWaker([this] {
    view_.PostToUiThread([this] { Dispatch([this] { port_.ProcessHandedOverEvents(); }); });
  });
}

MainWindow::~MainWindow() {
  // Once this returns no wake-up is on its way; posted work still queued is the front end's to
  // drop with the window.
  port_.SetUiWaker({});
  connectionLamp_.SetComPort(nullptr);
  transmitLamp_.SetComPort(nullptr);
}

void MainWindow::OnShow() {
  // Detection runs at the first showing only; restoring a minimized window does not repeat it.
  if (shown_) return;
  shown_ = true;
  Dispatch([this] {
    choice_ = DetectInstaller();
    const InstallerStatus status = StatusFor(choice_);
    view_.SetStatus(status.text, status.colour);
    if (!status.transferEnabled) view_.SetTransferEnabled(false);
  });
}

void MainWindow::OnTransferPressed() {
  // A press taken while a transfer runs (at a lamp change) starts nothing: the transfer must be
  // the port's only user.
  if (transfer_.Running()) return;
  Dispatch([this] { transfer_.Run(choice_); });
  // A close asked for while the transfer ran ends the program now that it has returned.
  if (closeRequested_) view_.CloseWindow();
}

void MainWindow::OnConfigPressed() {
  // Inert while a transfer runs, though the button keeps its enabled look.
  if (configInert_) return;
  Dispatch([this] { ShowSetupDialog(port_, view_, listPorts_); });
}

void MainWindow::OnClosePressed() { view_.CloseWindow(); }

bool MainWindow::OnCloseRequested() {
  if (!transfer_.Running()) return true;
  // The transfer goes on to its end; the program ends once it has returned.
  closeRequested_ = true;
  return false;
}

void MainWindow::ShowError(const std::exception& error) {
  view_.ShowErrorBox(title_, ErrorBoxText(std::string_view(error.what())));
}

void MainWindow::ShowDone() { view_.ShowMessageBox(title_, "Done."); }

template <class Command>
void MainWindow::Dispatch(Command command) {
  try {
    command();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}
