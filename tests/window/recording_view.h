// A front end that draws nothing: it records what the window behaviour asks of it, stands in for
// the event loop (posted work and the user's input, run when pending events are processed) and
// answers the settings dialog with a script.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "window/main_window.h"
#include "window/posted_work.h"

struct ShownBox {
  enum Kind { Error, Message } kind;
  std::string caption;
  std::string text;
};

class RecordingView : public MainWindowView {
 public:
  RecordingView() {
    posted_.SetWake([] { return true; });
  }  // processed by ProcessPendingEvents

  // The behaviour this view belongs to: CloseWindow asks it, as a real window's close does.
  void Attach(MainWindow& window) { window_ = &window; }

  // Input the user gives at the next processing of pending events (a click, a close request).
  void Input(std::function<void()> action);
  // Handles pending events until the condition holds or the time is up, as an idle event loop
  // would; returns the condition.
  bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

  void SetStatus(const std::string& text, Rgb colour) override;
  void SetTransferEnabled(bool enabled) override { transferEnabled = enabled; }
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void WriteErrorLine(const std::string& caption, const std::string& text) override;
  void PostToUiThread(std::function<void()> work) override;
  void CloseWindow() override;
  void RepaintLamp(const TComLed& lamp) override;
  void ProcessPendingEvents() override;
  bool RunSetupDialog(SetupForm& form) override;
  void ShowTaskProgress(TaskProgress state, std::size_t line, std::size_t lines) override;

  std::string status;
  Rgb statusColour = kStatusNavy;
  int statusChanges = 0;
  bool transferEnabled = true;
  int closes = 0;  // close requests the behaviour accepted
  std::vector<ShownBox> boxes;
  std::function<void(const ShownBox&)> onBox;  // runs while the box is "up"
  std::vector<std::string> errorLines;  // errors written while the program ends, as "caption: text"
  // Each lamp repaint, with the lamp's state then; onLampRepaint runs before pending events.
  std::vector<std::pair<const TComLed*, bool>> lampRepaints;
  std::function<void(const TComLed&)> onLampRepaint;
  int pendingEventRuns = 0;
  // The settings dialog: the user's part, given the form; true means "OK". Unset: "Cancel".
  std::function<bool(SetupForm&)> onSetupDialog;
  int setupDialogs = 0;
  struct Task {
    TaskProgress state;
    std::size_t line, lines;
    bool operator==(const Task&) const = default;
  };
  std::vector<Task> taskProgress;

 private:
  MainWindow* window_ = nullptr;
  PostedWork posted_;
};
