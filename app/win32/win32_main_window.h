// The main window drawn with the platform's own controls: the status line, the two lamps and the
// Config, Transfer and Close buttons. What it does is decided by MainWindow; this class draws and
// wires.
#pragma once

#include <memory>
#include <string>

#include "app/win32/lamp_control.h"
#include "app/win32/lamp_pictures.h"
#include "app/win32/message_boxes.h"
#include "app/win32/taskbar_progress.h"
#include "window/posted_work.h"
#include "app/win32/win32_handles.h"
#include "serial/port_list.h"
#include "window/main_window.h"

class Win32MainWindow : public MainWindowView {
 public:
  // title: the application title, the caption of the message boxes. layer: where the port's
  // devices come from; listPorts: the settings dialog's port names. Created hidden.
  Win32MainWindow(const std::string& title, MessageBoxes& boxes,
                  ComDeviceLayer& layer = PlatformDeviceLayer(),
                  PortListSource listPorts = ListSerialPorts);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  HWND Handle() const { return window_.Get(); }
  // Until the window has been closed.
  bool IsOpen() const { return static_cast<bool>(window_); }
  int Dpi() const { return dpi_; }
  // The density the layout is scaled with across: Dpi(), or more where a button's text needs it
  // (main_window_layout::AcrossDpi).
  int AcrossDpi() const { return acrossDpi_; }

  MainWindow& Behaviour() { return behaviour_; }
  HWND ConfigButton() const { return configButton_; }
  HWND TransferButton() const { return transferButton_; }
  HWND CloseButton() const { return closeButton_; }
  HWND StatusLine() const { return statusLine_; }
  const LampControl& ConnectionLamp() const { return *connectionLamp_; }
  const LampControl& TransmitLamp() const { return *transmitLamp_; }

  // MainWindowView
  void SetStatus(const std::string& text, Rgb colour) override;
  void SetTransferEnabled(bool enabled) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void PostToUiThread(std::function<void()> work) override;
  void CloseWindow() override;
  void RepaintLamp(const TComLed& lamp) override;
  void ProcessPendingEvents() override;
  bool RunSetupDialog(SetupForm& form) override;
  void ShowTaskProgress(TaskProgress state, std::size_t line, std::size_t lines) override;

  const TaskbarProgress& Taskbar() const { return taskbar_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  HWND CreateButton(const char* text, int id, const LayoutRect& rect);
  void OnCommand(int id, HWND from);
  // WM_QUERYENDSESSION (true: the session may end now) and WM_ENDSESSION for a session ending.
  bool OnQueryEndSession(LPARAM how);
  void OnSessionEnding();
  void PressFocusedButton();

  MessageBoxes& boxes_;
  int dpi_;
  FontHandle font_;
  FontHandle boldFont_;
  int acrossDpi_;
  LampPictures pictures_;
  PostedWork posted_;
  TaskbarProgress taskbar_;
  Rgb statusColour_;
  bool centred_ = false;
  UniqueWindow window_;
  // Children of window_, destroyed with it.
  HWND configButton_ = nullptr;
  HWND transferButton_ = nullptr;
  HWND closeButton_ = nullptr;
  HWND statusLine_ = nullptr;
  std::unique_ptr<LampControl> connectionLamp_;
  std::unique_ptr<LampControl> transmitLamp_;
  // Last: built before the window is created and destroyed first, after the destructor has
  // destroyed the window; closing a port still open then notifies no lamp.
  MainWindow behaviour_;
};
