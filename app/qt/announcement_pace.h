// How often assistive technology hears of a control that changes fast: a screen reader speaks
// each announcement whole, so a lamp that blinks at every write or a status line that counts
// lines would queue speech far behind the transfer.
//   Settle    a change is announced at once after a quiet spell; changes that follow within
//             `interval` are held until the control has stayed put for `interval` (a lamp: the
//             transfer's start and end, not every write)
//   Throttle  at most one announcement per `interval`, the last change always announced in the
//             end (the status line's progress)
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <functional>

class AnnouncementPace {
 public:
  enum class Mode { Settle, Throttle };

  AnnouncementPace(Mode mode, std::chrono::milliseconds interval, std::function<void()> announce);

  // The control changed; `announce` runs now or later, as the mode says.
  void Changed();

 private:
  void Announce();

  Mode mode_;
  std::chrono::milliseconds interval_;
  std::function<void()> announce_;
  QTimer held_;
  QElapsedTimer lastChange_;
  QElapsedTimer lastAnnounced_;
};
