// What the Qt front end's tests share: a recording stand-in for the message boxes and the test
// program's application object.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/message_boxes.h"
#include "app/qt/veska_application.h"
#include "working_directory.h"

struct ShownBox {
  enum Kind { Error, Message } kind;
  QWidget* owner;
  QString caption;
  QString text;
};

// Records every box instead of showing it; onShow runs while the "box is up".
class RecordingBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowMessage(QWidget* owner, const QString& caption, const QString& text) override;

  std::vector<ShownBox> shown;
  std::function<void(const ShownBox&)> onShow;
};

// The settings dialog's Port list in tests: never the machine's own ports.
inline std::vector<std::string> NoPorts() { return {}; }

// The test program's application object; its boxes record.
VeskaApplication& TestApp();
RecordingBoxes& AppBoxes();
