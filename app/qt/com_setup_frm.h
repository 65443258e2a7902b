// The serial settings dialog drawn with Qt widgets: six drop-down lists showing a SetupForm, whose
// picks go back to the form; "OK" and "Cancel" close it.
#pragma once

#include <QDialog>

#include "app/qt/frame_centring.h"
#include "window/setup_form.h"

class QComboBox;
class QKeyEvent;
class QPushButton;
class QShowEvent;

class TComSetupFrm : public QDialog {
  Q_OBJECT

 public:
  TComSetupFrm(SetupForm& form, QWidget* parent = nullptr);

  const SetupChoices& Choices() const { return form_.Choices(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QComboBox* AddList(QWidget* group, SetupList list, const char* name, const char* caption);
  void CentreOnScreen();

  SetupForm& form_;
  QPushButton* ok_ = nullptr;
  FrameCentring centring_;
};

// Runs TComSetupFrm modally over the active window and destroys it before returning.
class QtSetupDialog : public SetupDialogView {
 public:
  explicit QtSetupDialog(QWidget* owner = nullptr) : owner_(owner) {}
  bool RunSetupDialog(SetupForm& form) override;

 private:
  QWidget* owner_;
};
