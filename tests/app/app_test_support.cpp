/*
 * Stores each box as a ShownBox, in call order, before running the optional hook, and moves the
 * process into a fresh temporary directory for as long as a WorkingDirectory lives.
 */
#include "app_test_support.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

void RecordingBoxes::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  shown.push_back({ShownBox::Error, owner, caption, text});
  if (onShow) onShow(shown.back());
}

void RecordingBoxes::ShowMessage(QWidget* owner, const QString& caption, const QString& text) {
  shown.push_back({ShownBox::Message, owner, caption, text});
  if (onShow) onShow(shown.back());
}

RecordingBoxes& AppBoxes() { return dynamic_cast<RecordingBoxes&>(TestApp().Boxes()); }

WorkingDirectory::WorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "veska-app-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

WorkingDirectory::~WorkingDirectory() {
  // Errors go into ec because a destructor must not throw. The previous directory is restored
  // first, so the process is not left standing in a removed one.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(dir_, ec);
}

void WorkingDirectory::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << content;
}
