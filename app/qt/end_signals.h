// SIGINT, SIGTERM and SIGHUP as a request to end, taken in the event loop like any other input:
// the signals are blocked in every thread and read from a signalfd, so nothing runs at an
// arbitrary point of a write, and the port can be closed the ordinary way.
#pragma once

#include <QObject>
#include <functional>

#include "serial/posix/file_descriptor.h"

class QSocketNotifier;

// Called first thing in main, before the application object and any thread exist: threads take
// the mask of the thread that starts them, and a thread without it would let the signal kill us.
void BlockEndSignals();

class EndSignals : public QObject {
 public:
  // onSignal: called on this thread with the signal's number, once per signal received.
  // Without BlockEndSignals nothing arrives here and the signals keep their default action.
  explicit EndSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  void Read();

  FileDescriptor fd_;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void(int)> onSignal_;
};
