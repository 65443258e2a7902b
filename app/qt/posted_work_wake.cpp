/*
 * Turns a raise of the signal into a run of the posted work on this object's thread.
 */
#include "app/qt/posted_work_wake.h"

#include <QSocketNotifier>
#include <stdexcept>

PostedWorkWake::PostedWorkWake(PostedWork& work, QObject* parent) : QObject(parent), work_(work) {
  if (!signal_.Valid()) throw std::runtime_error("eventfd failed");
  notifier_ = new QSocketNotifier(signal_.WaitFd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // Cleared first: a post that arrives during the run then wakes the loop again.
    signal_.Clear();
    work_.RunAll();
  });
  work_.SetWake([this] {
    signal_.Raise();
    return true;
  });
}

PostedWorkWake::~PostedWorkWake() {
  work_.SetWake({});
  delete notifier_;
}
