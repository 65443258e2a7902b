// A lamp on the Qt window: draws the state of a TComLed from the lamp pictures, and tells
// assistive technology which lamp it is ("Port open", "Transmitting") and whether it is lit.
#pragma once

#include <QImage>
#include <QWidget>
#include <chrono>
#include <functional>

class QAccessibleEvent;

#include "app/qt/announcement_pace.h"
#include "window/com_led.h"

class LampWidget : public QWidget {
  Q_OBJECT

 public:
  explicit LampWidget(QWidget* parent);

  // The lamp whose state this widget shows; set once the lamp exists. Names the widget after it.
  void Show(const TComLed* lamp);
  const TComLed* Lamp() const { return lamp_; }
  bool Lit() const { return lamp_ && lamp_->Lit(); }

  // Asks for a repaint with the lamp's current state, announces a change of it to assistive
  // technology (at a pace a reader can speak: the transmit lamp blinks at every write) and tells
  // the listeners.
  void Repaint();

  // A lamp that changes again within this time is announced once it has stayed put so long.
  static constexpr std::chrono::milliseconds kSettleTime{1000};

  // Where the announcements go: to Qt, which passes them on only while assistive technology
  // listens, unless a test takes them here.
  void SetAnnouncer(std::function<void(QAccessibleEvent&)> announcer) {
    announcer_ = std::move(announcer);
  }

 signals:
  // Each change of the lamp, emitted once the state is set and before pending events are
  // processed.
  void Changed(bool lit);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AnnounceIfChanged();

  const TComLed* lamp_ = nullptr;
  QImage litPicture_;
  QImage unlitPicture_;
  // The state assistive technology was last told of, and the one last drawn.
  bool announcedLit_ = false;
  bool shownLit_ = false;
  std::function<void(QAccessibleEvent&)> announcer_;
  AnnouncementPace pace_{AnnouncementPace::Mode::Settle, kSettleTime,
                         [this] { AnnounceIfChanged(); }};
};
