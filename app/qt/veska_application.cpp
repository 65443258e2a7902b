#include "app/qt/veska_application.h"

#include <QDialog>
#include <QIcon>
#include <QStyle>
#include <cstdlib>
#include <exception>

#include "app/qt/app_fonts.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/readable_palette.h"
#include "window/application_title.h"
#include "transfer/errors/error_text.h"

// The pictures are compiled into this static library; naming them here keeps the linker from
// dropping them.
static void InitProgramResources() { Q_INIT_RESOURCE(veskasend); }

// Run by exit(): after a normal end the application object is gone and this does nothing.
static void ReleasePortAtExit() {
  if (auto* app = qobject_cast<VeskaApplication*>(QCoreApplication::instance()))
    app->ReleasePortOnExit();
}

VeskaApplication::VeskaApplication(int& argc, char** argv, MessageBoxes* boxes)
    : QApplication(argc, argv), boxes_(boxes ? boxes : &realBoxes_) {
  InitProgramResources();
  title_ = ApplicationTitle(std::string_view(applicationFilePath().toStdString()));
  AddWindowsFontStandIns();
  setPalette(ReadablePalette(palette(), LightPalette()));
  setWindowIcon(ProgramIcon());
  std::atexit(ReleasePortAtExit);
}

void VeskaApplication::SetMainWindow(QtMainWindow* window) { mainWindow_ = window; }

void VeskaApplication::ShowErrorBox(const std::exception& error) {
  if (mainWindow_) {
    mainWindow_->Behaviour().ShowError(error);
    return;
  }
  boxes_->ShowError(nullptr, QString::fromStdString(title_),
                    QString::fromStdString(ErrorText(error)));
}

bool VeskaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(error);
    return true;
  }
}

void VeskaApplication::OnEndSignal(int signal) {
  if (endSignal_ == 0) endSignal_ = signal;
  // Nobody is there to dismiss a box now; closed as by their close box, they return to whoever
  // opened them (a transfer's error or "Done.", the settings dialog: nothing written).
  for (QWidget* widget : topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
      dialog->reject();
  if (mainWindow_)
    mainWindow_->Behaviour().OnEndRequested();
  else
    quit();
}

void VeskaApplication::ReleasePortOnExit() {
  if (mainWindow_) mainWindow_->ComPort().CloseSilently();
}

bool DisplayNamed() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
         !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void KeepLayoutUnscaled() {
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 256})
    icon.addFile(QStringLiteral(":/icons/icon-%1.png").arg(size), QSize(size, size));
  return icon;
}
