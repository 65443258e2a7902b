/*
 * Both modes share one single-shot timer: a change is announced at once or left to the timeout.
 */
#include "app/qt/announcement_pace.h"

#include <utility>

AnnouncementPace::AnnouncementPace(Mode mode, std::chrono::milliseconds interval,
                                   std::function<void()> announce)
    : mode_(mode), interval_(interval), announce_(std::move(announce)) {
  held_.setSingleShot(true);
  QObject::connect(&held_, &QTimer::timeout, [this] { Announce(); });
}

void AnnouncementPace::Changed() {
  const auto interval = interval_.count();
  if (mode_ == Mode::Settle) {
    // Measured before lastChange_ restarts, since the spell that counts is the one preceding this
    // change.
    const bool quiet = !lastChange_.isValid() || lastChange_.elapsed() >= interval;
    lastChange_.start();
    if (quiet && !held_.isActive()) {
      Announce();
    } else {
      // With an interval of 500 ms, changes at 0, 100 and 300 ms are announced at 0 and 800 ms.
      held_.start(interval_);  // (re)started: held until the changes stop
    }
    return;
  }
  if (held_.isActive()) return;  // the held announcement will tell the latest state
  const qint64 since = lastAnnounced_.isValid() ? lastAnnounced_.elapsed() : interval;
  if (since >= interval) {
    Announce();
  } else {
    // Waits only for the rest: 300 ms into an interval of 1000 leaves 700.
    held_.start(std::chrono::milliseconds(interval - since));
  }
}

void AnnouncementPace::Announce() {
  lastAnnounced_.start();
  announce_();
}
