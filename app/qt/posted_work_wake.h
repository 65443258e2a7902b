// Wakes the Qt event loop for work posted from another thread: an eventfd the loop watches. The
// hand-over is plain C++ and a system call, so a thread checker sees the order of the two
// threads (the toolkit's own posting is hidden inside its library).
#pragma once

#include <QObject>

#include "serial/posix/wake_signal.h"
#include "window/posted_work.h"

class QSocketNotifier;

class PostedWorkWake : public QObject {
 public:
  // Announces work's posts from now on; the work runs the next time this thread processes its
  // events, nested processing included.
  explicit PostedWorkWake(PostedWork& work, QObject* parent = nullptr);
  ~PostedWorkWake() override;  // work still queued, and posted later, is dropped
  PostedWorkWake(const PostedWorkWake&) = delete;
  PostedWorkWake& operator=(const PostedWorkWake&) = delete;

 private:
  PostedWork& work_;
  WakeSignal signal_;
  QSocketNotifier* notifier_ = nullptr;
};
