/*
 * Sets up the title, fonts and icon, and turns exceptions that escape from event handlers into an
 * error box. The resources are registered before the icon that is loaded from them.
 */
#include "app/veska_application.h"

#include <QIcon>
#include <exception>

#include "app/app_fonts.h"
#include "app/application_title.h"
#include "app/error_text.h"

// The pictures are compiled into this static library; naming them here keeps the linker from
// dropping them.
static void InitProgramResources() { Q_INIT_RESOURCE(veskasend); }

VeskaApplication::VeskaApplication(int& argc, char** argv, MessageBoxes* boxes)
    : QApplication(argc, argv), boxes_(boxes ? boxes : &realBoxes_) {
  InitProgramResources();
  title_ = ApplicationTitle(applicationFilePath());
  AddWindowsFontStandIns();
  setWindowIcon(ProgramIcon());
}

// The window is held by a QPointer: once it is destroyed, the box gets a null owner instead of a
// dangling one.
void VeskaApplication::ShowErrorBox(const char* message) {
  boxes_->ShowError(mainWindow_, title_, ErrorBoxText(QString::fromUtf8(message)));
}

bool VeskaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
    // The event counts as handled, although its handler was cut short.
    return true;
  }
}

void KeepLayoutUnscaled() {
  // A value already in the environment wins over this one.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 256})
    icon.addFile(QStringLiteral(":/icons/icon-%1.png").arg(size), QSize(size, size));
  return icon;
}
