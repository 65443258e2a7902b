#include "app/qt/veska_application.h"

#include <QIcon>
#include <QStyle>
#include <exception>

#include "app/qt/app_fonts.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/readable_palette.h"
#include "window/application_title.h"
#include "window/error_text.h"

// The pictures are compiled into this static library; naming them here keeps the linker from
// dropping them.
static void InitProgramResources() { Q_INIT_RESOURCE(veskasend); }

VeskaApplication::VeskaApplication(int& argc, char** argv, MessageBoxes* boxes)
    : QApplication(argc, argv), boxes_(boxes ? boxes : &realBoxes_) {
  InitProgramResources();
  title_ = ApplicationTitle(std::string_view(applicationFilePath().toStdString()));
  AddWindowsFontStandIns();
  setPalette(ReadablePalette(palette(), style()->standardPalette()));
  setWindowIcon(ProgramIcon());
}

void VeskaApplication::SetMainWindow(QtMainWindow* window) { mainWindow_ = window; }

void VeskaApplication::ShowErrorBox(const std::exception& error) {
  if (mainWindow_) {
    mainWindow_->Behaviour().ShowError(error);
    return;
  }
  boxes_->ShowError(nullptr, QString::fromStdString(title_),
                    QString::fromStdString(ErrorBoxText(std::string_view(ErrorMessage(error)))));
}

bool VeskaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(error);
    return true;
  }
}

void KeepLayoutUnscaled() {
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 256})
    icon.addFile(QStringLiteral(":/icons/icon-%1.png").arg(size), QSize(size, size));
  return icon;
}
