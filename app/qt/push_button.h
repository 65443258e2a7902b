// A push button that Enter presses as well as Space; no button of this window is a default one.
#pragma once

#include <QPushButton>

class PushButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
