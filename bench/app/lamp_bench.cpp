// The cost of one lamp change during a transfer: set the state, repaint, process pending events,
// with the window shown and the port open on a pseudo-terminal (its event watcher running).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/qt/qt_main_window.h"
#include "app/qt/message_boxes.h"
#if VESKA_HAVE_PTY_PAIR
#include "pty_pair.h"
#endif

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_app";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

void BM_LampChange(benchmark::State& state) {
  App();
  QtMessageBoxes boxes;
  QtMainWindow form("bench", boxes);
#if VESKA_HAVE_PTY_PAIR
  PtyPair device;
  device.StartRecording();
  form.ComPort().SetPort(device.SlavePath());
  form.ComPort().Open();
#endif
  form.show();
  QCoreApplication::processEvents();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    form.Behaviour().TransmitLamp().TransmissionChanged(on);
  }
  state.counters["port_open"] = form.ComPort().Connected() ? 1 : 0;
#if VESKA_HAVE_PTY_PAIR
  form.ComPort().Close();
#endif
}
BENCHMARK(BM_LampChange)->Unit(benchmark::kMicrosecond);

}  // namespace
