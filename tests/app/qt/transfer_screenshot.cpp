// Draws the main window in the middle of a transfer, a pseudo-terminal standing in for the device,
// into a PNG file (docs/window-sending.png).
// Usage: transfer_screenshot <file.png>
#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "app/qt/qt_main_window.h"
#include "app/qt/veska_application.h"
#include "pty_pair.h"
#include "working_directory.h"

namespace {

// Boxes that close at once: the "Done." at the end needs no one to press OK.
class SilentBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget*, const QString&, const QString&) override {}
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  KeepLayoutUnscaled();
  int programNameOnly = 1;
  SilentBoxes boxes;
  VeskaApplication app(programNameOnly, argv, &boxes);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  WorkingDirectory dir;
  std::string installer;
  for (int n = 1; n <= 300; ++n)
    installer += std::to_string(n * 10) + " PRINT \"VESKA " + std::to_string(n) + "\"\r\n";
  dir.WriteFile("VESKA.BAS", installer);
  PtyPair device;
  device.StartRecording();

  QtMainWindow window(app.Title(), boxes, PlatformDeviceLayer(),
                      [] { return std::vector<std::string>{}; });
  window.ComPort().SetPort(device.SlavePath());
  window.ComPort().SetBaudRate(brCustom);  // no pause: the picture is taken at once
  window.show();
  bool saved = false;
  int writes = 0;
  QObject::connect(&window.TransmitLamp(), &LampWidget::Changed, [&](bool lit) {
    // At the 128th line, with both lamps lit.
    if (!lit || ++writes != 128) return;
    window.StatusLine().repaint();
    saved = window.grab().save(output);
  });
  window.TransferButton().click();
  return saved ? 0 : 1;
}
