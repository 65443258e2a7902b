#include "window/main_window.h"

#include <utility>

#include "transfer/errors/error_text.h"
#include "transfer/installer/installer_detection.h"
#include "window/transfer_progress.h"

MainWindow::MainWindow(MainWindowView& view, std::string title, ComDeviceLayer& layer,
                       PortListSource listPorts)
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
    status_ = StatusFor(choice_);
    view_.SetStatus(status_.text, status_.colour);
    if (!status_.transferEnabled) view_.SetTransferEnabled(false);
  });
}

void MainWindow::OnTransferPressed() {
  // The transfer does not guard against being run again from its own lamps' event processing:
  // this is the one place that refuses it.
  if (gate_.Admit(WindowCommand::Transfer) != CommandOutcome::Run) return;
  {
    CommandGate::Transfer running(gate_);
    try {
      // "Done." once the port is closed; a stopped transfer says nothing, the window is ending.
      if (transfer_.Run(choice_) == TransferOutcome::Sent) {
        EndProgress();
        view_.ShowMessageBox(title_, "Done.");
      }
    } catch (const std::exception& error) {
      running.Failed();
      EndProgress();
      // Input given while the failing step held this thread (a Close pressed during a held write)
      // is taken now, still as input given during the transfer: a close is recorded, not lost
      // behind the error box.
      view_.ProcessPendingEvents();
      view_.ShowTaskProgress(TaskProgress::Error, 0, 0);
      ShowError(error);
      view_.ShowTaskProgress(TaskProgress::None, 0, 0);
    }
  }
  // A close asked for while the transfer ran ends the program now that it has returned.
  if (gate_.CloseDeferred()) view_.CloseWindow();
}

void MainWindow::OnConfigPressed() {
  if (gate_.Admit(WindowCommand::Config) != CommandOutcome::Run) return;
  Dispatch([this] { ShowSetupDialog(port_, view_, listPorts_); });
}

void MainWindow::OnClosePressed() { view_.CloseWindow(); }

bool MainWindow::OnCloseRequested() {
  return gate_.Admit(WindowCommand::Close) == CommandOutcome::Run;
}

void MainWindow::OnEndRequested() {
  gate_.RequestEnd();
  // The same deferred close as the close box: during a transfer it is taken once the transfer
  // has returned, which it now does at its next line boundary.
  if (OnCloseRequested()) view_.CloseWindow();
}

void MainWindow::ShowError(const std::exception& error) {
  const std::string text = ErrorText(error);
  if (gate_.Ending())
    view_.WriteErrorLine(title_, text);
  else
    view_.ShowErrorBox(title_, text);
}

void MainWindow::ShowProgress(const TransferProgress& progress) {
  // The status line names the line being written, from before its write.
  if (progress.line == 0) return;
  progressShown_ = true;
  view_.SetStatus(ProgressText(progress.line, progress.lines), kStatusNavy);
  view_.ShowTaskProgress(TaskProgress::Normal, progress.line, progress.lines);
}

void MainWindow::EndProgress() {
  if (!progressShown_) return;
  progressShown_ = false;
  view_.SetStatus(status_.text, status_.colour);
  view_.ShowTaskProgress(TaskProgress::None, 0, 0);
}

template <class Command>
void MainWindow::Dispatch(Command command) {
  try {
    command();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}
