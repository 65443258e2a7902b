// A lamp on the Qt window: draws the state of a TComLed from the lamp pictures.
#pragma once

#include <QImage>
#include <QWidget>

#include "window/com_led.h"

class LampWidget : public QWidget {
  Q_OBJECT

 public:
  explicit LampWidget(QWidget* parent);

  // The lamp whose state this widget shows; set once the lamp exists.
  void Show(const TComLed* lamp) { lamp_ = lamp; }
  const TComLed* Lamp() const { return lamp_; }
  bool Lit() const { return lamp_ && lamp_->Lit(); }

  // Asks for a repaint with the lamp's current state and tells the listeners.
  void Repaint();

 signals:
  // Each change of the lamp, emitted once the state is set and before pending events are
  // processed.
  void Changed(bool lit);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TComLed* lamp_ = nullptr;
  QImage litPicture_;
  QImage unlitPicture_;
};
