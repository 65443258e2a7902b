// Draws the settings dialog, as it opens on a port with the start settings, into a PNG file.
// Usage: dialog_screenshot <file.png>
#include <QApplication>
#include <QFontDatabase>
#include <QPixmap>

#include <cstdio>

#include "app/qt/com_setup_frm.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
    return 2;
  }
  QFontDatabase::addApplicationFont("/usr/share/wine/fonts/ms_sans_serif.ttf");
  TComPort port;
  SetupForm setup(port, {"/dev/rfcomm0", DefaultPortName(), "/dev/ttyUSB0", "/dev/ttyV0"});
  TComSetupFrm form(setup);
  form.show();
  QApplication::processEvents();
  return form.grab().save(argv[1]) ? 0 : 1;
}
