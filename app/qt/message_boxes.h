// The program's modal message boxes, behind an interface so tests can record them.
#pragma once

#include <QString>

class QWidget;

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // The error box: stop icon, one OK button. Returns when dismissed.
  virtual void ShowError(QWidget* owner, const QString& caption, const QString& text) = 0;
  // A plain message: no icon, one OK button. Returns when dismissed.
  virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// The real boxes, modal to their owner.
class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowMessage(QWidget* owner, const QString& caption, const QString& text) override;
};
