// The Win32 main window, created for real and driven with messages: its frame, layout, texts and
// fonts, the status line, focus and keys, the close paths and the error box.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "far_end.h"
#include "front_end_test_support.h"
#include "app/win32/veska_application.h"
#include "app/win32/win32_main_window.h"
#include "window/main_window_layout.h"

namespace layout = main_window_layout;

namespace {

class Win32MainWindowTest : public ::testing::Test {
 protected:
  // Shows a window whose working folder holds `files`, and VESKA.BAS with `installer` if given.
  void Open(const std::vector<std::string>& files = {"VESKA.BAS"},
            const std::string& installer = "") {
    folder_ = std::make_unique<WorkingFolder>(files);
    if (!installer.empty())
      std::ofstream(folder_->Path() / "VESKA.BAS", std::ios::binary) << installer;
    window_ = std::make_unique<Win32MainWindow>("Title", boxes_, PlatformDeviceLayer(), [] {
      return std::vector<std::string>{"COM1", "COM10", "COM2"};
    });
    ShowWindow(window_->Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(window_->Handle());
    UpdateWindow(window_->Handle());
    Pump();
  }
  void TearDown() override {
    window_.reset();
    folder_.reset();
  }

  HWND Main() const { return window_->Handle(); }

  RecordingBoxes boxes_;
  std::unique_ptr<WorkingFolder> folder_;
  std::unique_ptr<Win32MainWindow> window_;
};

TEST_F(Win32MainWindowTest, HasItsCaptionAFixedFrameAndItsOwnTaskbarButton) {
  Open();
  EXPECT_EQ(WindowText(Main()), layout::kCaption);
  const LONG_PTR style = GetWindowLongPtrW(Main(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongPtrW(Main(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_NE(GetClassLongPtrW(Main(), GCLP_HICON), 0);
}

// Down at the screen's density; across at the density at which the buttons hold their texts.
TEST_F(Win32MainWindowTest, PlacesEveryControlAtItsLayoutRectangleAtTheScreensDensity) {
  Open();
  const int dpi = window_->Dpi();
  const int across = window_->AcrossDpi();
  RECT client{};
  GetClientRect(Main(), &client);
  const LayoutSize size = layout::ClientSize();
  EXPECT_EQ(client.right, ScaleToDpi(size.width, across));
  EXPECT_EQ(client.bottom, ScaleToDpi(size.height, dpi));
  struct Place {
    const char* name;
    HWND control;
    LayoutRect designed;
  };
  const Place places[] = {
      {"status line", window_->StatusLine(), layout::kStatusLine},
      {"connection lamp", window_->ConnectionLamp().Handle(), layout::kConnectionLamp},
      {"transmit lamp", window_->TransmitLamp().Handle(), layout::kTransmitLamp},
      {"Config", window_->ConfigButton(), layout::kConfigButton},
      {"Transfer", window_->TransferButton(), layout::kTransferButton},
      {"Close", window_->CloseButton(), layout::kCloseButton},
  };
  for (const Place& p : places) {
    const LayoutRect expected{
        ScaleToDpi(p.designed.left, across), ScaleToDpi(p.designed.top, dpi),
        ScaleToDpi(p.designed.Right(), across) - ScaleToDpi(p.designed.left, across),
        ScaleToDpi(p.designed.Bottom(), dpi) - ScaleToDpi(p.designed.top, dpi)};
    EXPECT_EQ(ToLayoutRect(RectInParent(p.control)), expected) << p.name;
  }
}

// The test script runs this program once more on a screen of 144 dots per inch.
TEST_F(Win32MainWindowTest, TakesTheDensityTheScreenReports) {
  const char* expected = std::getenv("VESKA_EXPECT_DPI");
  if (!expected) GTEST_SKIP() << "VESKA_EXPECT_DPI not set: run through scripts/test-windows.sh";
  Open();
  EXPECT_EQ(window_->Dpi(), std::atoi(expected));
  RECT client{};
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.bottom, ScaleToDpi(68, std::atoi(expected)));
  // Across, at least the density; more only for the buttons' texts.
  EXPECT_GE(window_->AcrossDpi(), window_->Dpi());
  EXPECT_EQ(client.right, ScaleToDpi(403, window_->AcrossDpi()));
}

// Every button shows its whole text at the screen's density: the text as the button's font
// draws it, and the room the button keeps beside it, fit the button (at 144 dpi, Tahoma's
// "Transfer VESKA installer" is wider than 1.5 times its width at 96 dpi).
TEST_F(Win32MainWindowTest, EveryButtonHoldsItsWholeText) {
  Open();
  for (HWND button : {window_->ConfigButton(), window_->TransferButton(), window_->CloseButton()}) {
    const std::wstring text = WideFromUtf8(WindowText(button));
    HDC dc = GetDC(button);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(button, dc);
    RECT area{};
    GetClientRect(button, &area);
    const int room = area.right - 2 * ScaleToDpi(layout::kButtonTextMargin, window_->Dpi());
    std::cout << "[ " << WindowText(button) << " ] " << extent.cx << " px of text, " << room
              << " px of room at " << window_->Dpi() << " dpi\n";
    EXPECT_LE(extent.cx, room) << WindowText(button) << " at " << window_->Dpi() << " dpi";
  }
}

TEST_F(Win32MainWindowTest, IsCentredOnTheScreenWithItsFrame) {
  Open();
  RECT frame{};
  GetWindowRect(Main(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(Main(), MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT& screen = monitor.rcMonitor;
  EXPECT_NEAR((frame.left - screen.left) - (screen.right - frame.right), 0, 1);
  EXPECT_NEAR((frame.top - screen.top) - (screen.bottom - frame.bottom), 0, 1);
  // The frame is really there: the window is larger than its client area.
  RECT client{};
  GetClientRect(Main(), &client);
  EXPECT_GT(frame.bottom - frame.top, client.bottom);
}

TEST_F(Win32MainWindowTest, ShowsItsTextsInTahoma) {
  Open();
  const struct {
    HWND control;
    const char* text;
    bool bold;
  } texts[] = {
      {window_->ConfigButton(), layout::kConfigText, false},
      {window_->TransferButton(), layout::kTransferText, false},
      {window_->CloseButton(), layout::kCloseText, false},
      {window_->StatusLine(), "VESKA.BAS found.", true},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(WindowText(t.control), t.text);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(t.control, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr) << t.text;
    LOGFONTW description{};
    GetObjectW(font, sizeof description, &description);
    EXPECT_EQ(description.lfHeight, -ScaleToDpi(layout::kFontPixelHeight, window_->Dpi()))
        << t.text;
    EXPECT_EQ(description.lfWeight >= FW_BOLD, t.bold) << t.text;
    // The face the system really uses, not only the one asked for.
    HDC dc = GetDC(t.control);
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(t.control, dc);
    EXPECT_EQ(Utf8FromWide(face), layout::kFontFace) << t.text;
  }
}

struct DetectionCase {
  const char* name;
  std::vector<std::string> files;
  const char* status;
  Rgb colour;
  bool transferEnabled;
};

TEST_F(Win32MainWindowTest, TheStatusLineSaysWhatWasFoundInItsColour) {
  const DetectionCase cases[] = {
      {"both installers", {"VESKAC.BAS", "VESKA.BAS"}, "VESKAC.BAS found.", kStatusNavy, true},
      {"VESKA.BAS only", {"VESKA.BAS"}, "VESKA.BAS found.", kStatusNavy, true},
      {"none", {}, "VESKA installer not found.", kStatusRed, false},
  };
  for (const DetectionCase& c : cases) {
    Open(c.files);
    EXPECT_EQ(WindowText(window_->StatusLine()), c.status) << c.name;
    EXPECT_EQ(IsWindowEnabled(window_->TransferButton()) != FALSE, c.transferEnabled) << c.name;
    RECT area{};
    GetClientRect(window_->StatusLine(), &area);
    // Drawn in its colour on the button face.
    EXPECT_GT(CountPixels(window_->StatusLine(), area, c.colour), 20) << c.name;
    EXPECT_EQ(PixelAt(window_->StatusLine(), 1, 1), SystemColour(COLOR_BTNFACE)) << c.name;
    TearDown();
  }
}

TEST_F(Win32MainWindowTest, ConfigHasTheFocusWhenTheWindowIsActivated) {
  Open();
  EXPECT_EQ(GetFocus(), window_->ConfigButton());
  SetFocus(window_->CloseButton());
  // Another window takes the activation, then the main window gets it back.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  SetActiveWindow(other);
  Pump();
  SetActiveWindow(Main());
  Pump();
  EXPECT_EQ(GetFocus(), window_->ConfigButton());
  DestroyWindow(other);
}

struct TabCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<const char*> order;  // the focus after each Tab
};

TEST_F(Win32MainWindowTest, TabMovesThroughTheEnabledButtonsInOrder) {
  const TabCase cases[] = {
      {"installer found",
       {"VESKA.BAS"},
       {"Transfer VESKA installer", "Close", "Config", "Transfer VESKA installer"}},
      {"no installer: Transfer skipped", {}, {"Close", "Config", "Close"}},
  };
  for (const TabCase& c : cases) {
    Open(c.files);
    for (const char* expected : c.order) {
      PostKey(GetFocus(), VK_TAB);
      Pump();
      EXPECT_EQ(WindowText(GetFocus()), expected) << c.name;
    }
    TearDown();
  }
}

TEST_F(Win32MainWindowTest, EscapeDoesNothing) {
  Open();
  PostKey(GetFocus(), VK_ESCAPE);
  Pump();
  EXPECT_TRUE(window_->IsOpen());
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(GetFocus(), window_->ConfigButton());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Enter and Space press the focused button; here Close, whose press is seen at once.
TEST_F(Win32MainWindowTest, EnterOrSpacePressTheFocusedButton) {
  for (UINT key : {VK_RETURN, VK_SPACE}) {
    Open();
    PostKey(GetFocus(), VK_TAB);
    PostKey(GetFocus(), VK_TAB);
    Pump();
    ASSERT_EQ(GetFocus(), window_->CloseButton());
    PostKey(GetFocus(), key);
    Pump();
    EXPECT_FALSE(window_->IsOpen()) << "key " << key;
    TearDown();
  }
}

TEST_F(Win32MainWindowTest, EnterOnConfigOpensTheSettingsDialogOverTheDisabledWindow) {
  Open();
  bool seen = false;
  bool ownerDisabled = false;
  RepeatedAction closeIt([&] {
    HWND dialog = FindThreadWindow("Setup");
    if (!dialog) return false;
    seen = true;
    ownerDisabled = !IsWindowEnabled(Main()) && GetWindow(dialog, GW_OWNER) == Main();
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return true;
  });
  PostKey(GetFocus(), VK_RETURN);
  Pump();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(Main()));
  EXPECT_EQ(FindThreadWindow("Setup"), nullptr);
  EXPECT_TRUE(window_->IsOpen());
}

TEST_F(Win32MainWindowTest, TheCloseBoxAndTheCloseButtonEndTheWindow) {
  const struct {
    const char* name;
    void (*close)(Win32MainWindow&);
  } paths[] = {
      {"close box",
       [](Win32MainWindow& w) { PostMessageW(w.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Close button", [](Win32MainWindow& w) { SendMessageW(w.CloseButton(), BM_CLICK, 0, 0); }},
  };
  for (const auto& path : paths) {
    Open();
    path.close(*window_);
    Pump();
    EXPECT_FALSE(window_->IsOpen()) << path.name;
    EXPECT_TRUE(boxes_.boxes.empty()) << path.name;
    TearDown();
  }
}

TEST_F(Win32MainWindowTest, AFailingTransferShowsItsErrorInTheBoxOwnedByTheWindow) {
  Open({"VESKA.BAS"});
  window_->Behaviour().ComPort().SetPort("COM199");
  SendMessageW(window_->TransferButton(), BM_CLICK, 0, 0);
  Pump();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(boxes_.boxes[0].error);
  EXPECT_EQ(boxes_.boxes[0].owner, Main());
  EXPECT_EQ(boxes_.boxes[0].caption, "Title");
  EXPECT_EQ(boxes_.boxes[0].text, "Unable to open com port (Error: 2)");
  EXPECT_TRUE(window_->IsOpen());
}

// A close asked for while the transfer runs (taken at its first lamp change) waits for the
// transfer to end; then the window closes.
TEST_F(Win32MainWindowTest, ACloseDuringATransferIsHonouredWhenTheTransferReturns) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();
  Open({"VESKA.BAS"});
  window_->Behaviour().ComPort().SetPort(FarEnd::PortName());
  PostMessageW(Main(), WM_CLOSE, 0, 0);
  SendMessageW(window_->TransferButton(), BM_CLICK, 0, 0);
  const std::string expected = "10 PRINT \"VESKA\"\r\n\x1A";
  EXPECT_EQ(device.WaitForBytes(expected.size(), std::chrono::milliseconds(5000)), expected);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_FALSE(boxes_.boxes[0].error);
  EXPECT_EQ(boxes_.boxes[0].text, "Done.");
  EXPECT_FALSE(window_->IsOpen());
  EXPECT_FALSE(window_->Behaviour().ComPort().Connected());
}

// A log-off while a transfer writes, as the system asks it: the window has the session wait, the
// transfer ends at its next line boundary (whole lines on the device, no Ctrl-Z, no "Done."),
// the port closes and the window closes, which ends the program; the session then goes on.
TEST_F(Win32MainWindowTest, ALogOffDuringATransferEndsItAtALineBoundaryFirst) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();
  std::vector<std::string> lines;
  std::string installer;
  for (int n = 10; n <= 300; n += 10) {
    lines.push_back(std::to_string(n) + " PRINT \"LINE " + std::to_string(n) + "\"");
    installer += lines.back() + "\r\n";
  }
  Open({}, installer);
  window_->Behaviour().ComPort().SetPort(FarEnd::PortName());
  std::optional<LRESULT> answer;
  // Asked from the window's own message processing, at a lamp change once a line has arrived:
  // where a log-off meets a transfer.
  RepeatedAction logOff([&] {
    if (device.Received().size() < lines[0].size() + 2) return false;
    answer = SendMessageW(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    return true;
  });
  SendMessageW(window_->TransferButton(), BM_CLICK, 0, 0);
  Pump();

  ASSERT_TRUE(answer.has_value()) << "the transfer ended before the log-off was asked";
  EXPECT_EQ(*answer, FALSE);
  EXPECT_FALSE(window_->Behaviour().ComPort().Connected());
  EXPECT_FALSE(window_->IsOpen());
  EXPECT_TRUE(boxes_.boxes.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string received = device.Received();
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received.substr(received.size() - 2), "\r\n") << received;
  EXPECT_EQ(received.find('\x1A'), std::string::npos) << received;
  std::string whole;
  for (const std::string& line : lines) {
    if (whole.size() >= received.size()) break;
    whole += line + "\r\n";
  }
  EXPECT_EQ(received, whole);
  EXPECT_LT(received.size(), installer.size());
}

// A log-off while the window idles with its port open (as a failed transfer leaves it): the
// session may end at once, and when it does the port is closed before the window answers, since
// the process may be ended right after. A session that does not end changes nothing.
TEST_F(Win32MainWindowTest, ALogOffClosesAnOpenPortBeforeTheWindowAnswers) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();
  Open();
  window_->Behaviour().ComPort().SetPort(FarEnd::PortName());
  window_->Behaviour().ComPort().Open();
  ASSERT_TRUE(window_->Behaviour().ComPort().Connected());

  EXPECT_EQ(SendMessageW(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  SendMessageW(Main(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // another program refused
  EXPECT_TRUE(window_->Behaviour().ComPort().Connected());
  EXPECT_TRUE(window_->IsOpen());

  EXPECT_EQ(SendMessageW(Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  SendMessageW(Main(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(window_->Behaviour().ComPort().Connected());
  Pump();
  EXPECT_FALSE(window_->IsOpen());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// The taskbar button follows the transfer: a bar while lines go out, none once "Done." is up; a
// failing transfer shows the error state while its box is up.
TEST_F(Win32MainWindowTest, TheTaskbarButtonFollowsTheTransfer) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();
  Open({"VESKA.BAS"});
  EXPECT_EQ(window_->Taskbar().State(), TaskProgress::None);
  window_->ShowTaskProgress(TaskProgress::Normal, 1, 4);
  if (!window_->Taskbar().Shown()) GTEST_SKIP() << "this shell has no taskbar list";
  window_->ShowTaskProgress(TaskProgress::None, 0, 0);

  window_->Behaviour().ComPort().SetPort(FarEnd::PortName());
  std::vector<TaskProgress> atBoxes;
  boxes_.onBox = [&](const RecordingBoxes::Box&) { atBoxes.push_back(window_->Taskbar().State()); };
  SendMessageW(window_->TransferButton(), BM_CLICK, 0, 0);
  Pump();
  window_->Behaviour().ComPort().SetPort("COM199");
  SendMessageW(window_->TransferButton(), BM_CLICK, 0, 0);
  Pump();
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].text, "Done.");
  EXPECT_TRUE(boxes_.boxes[1].error);
  EXPECT_EQ(atBoxes, (std::vector<TaskProgress>{TaskProgress::None, TaskProgress::Error}));
  EXPECT_EQ(window_->Taskbar().State(), TaskProgress::None);
  EXPECT_TRUE(window_->Taskbar().Shown());
}

TEST(Win32Application, TheTitleComesFromTheProgramFile) {
  const VeskaApplication app;
  // This program is ...\veska_front_end_tests.exe: the name without its extension, the first
  // character as it is, the others in lower case.
  EXPECT_EQ(app.Title(), "veska_front_end_tests");
}

}  // namespace
