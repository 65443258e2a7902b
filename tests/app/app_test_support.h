// What the window tests share: a recording stand-in for the message boxes, a temporary working
// directory, and waiting helpers.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "app/veska_application.h"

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

// The test program's application object; its boxes record.
VeskaApplication& TestApp();
RecordingBoxes& AppBoxes();

// A fresh directory that is the working directory for the fixture's lifetime.
class WorkingDirectory {
 public:
  WorkingDirectory();
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  const std::filesystem::path& Path() const { return dir_; }
  void WriteFile(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};
