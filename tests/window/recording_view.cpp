/*
 * Calls from the window behaviour are stored in public members for a test to compare, and hooks
 * such as onBox let a test act at that moment. Input and posted work share one queue, which moves
 * only when ProcessPendingEvents runs, directly or through RunUntil. A test must therefore process
 * events before it looks for the effects of an Input.
 */
#include "recording_view.h"

#include <thread>

void RecordingView::Input(std::function<void()> action) { PostToUiThread(std::move(action)); }

bool RecordingView::RunUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds gives true even with a
  // limit of zero, and it gets a last look after the final sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void RecordingView::SetStatus(const std::string& text, Rgb colour) {
  status = text;
  statusColour = colour;
  ++statusChanges;
}

void RecordingView::ShowErrorBox(const std::string& caption, const std::string& text) {
  boxes.push_back({ShownBox::Error, caption, text});
  if (onBox) onBox(boxes.back());
}

void RecordingView::ShowMessageBox(const std::string& caption, const std::string& text) {
  boxes.push_back({ShownBox::Message, caption, text});
  if (onBox) onBox(boxes.back());
}

void RecordingView::PostToUiThread(std::function<void()> work) { posted_.Post(std::move(work)); }

void RecordingView::WriteErrorLine(const std::string& caption, const std::string& text) {
  errorLines.push_back(caption + ": " + text);
}

void RecordingView::CloseWindow() {
  if (!window_ || window_->OnCloseRequested()) ++closes;
}

void RecordingView::RepaintLamp(const TComLed& lamp) {
  // The state is copied now because the pointer alone would later show the lamp as it is then.
  lampRepaints.emplace_back(&lamp, lamp.Lit());
  if (onLampRepaint) onLampRepaint(lamp);
}

void RecordingView::ProcessPendingEvents() {
  ++pendingEventRuns;
  posted_.RunAll();
}

bool RecordingView::RunSetupDialog(SetupForm& form) {
  ++setupDialogs;
  return onSetupDialog ? onSetupDialog(form) : false;
}

void RecordingView::ShowTaskProgress(TaskProgress state, std::size_t line, std::size_t lines) {
  taskProgress.push_back({state, line, lines});
}
