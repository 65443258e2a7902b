// The Win32 settings dialog, built from its template and driven with messages: its frame,
// layout and texts, the lists and their pre-selection, picks, keys, and the modal opening from
// the main window that writes into the port on OK only.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "front_end_test_support.h"
#include "app/win32/resource_ids.h"
#include "app/win32/setup_dialog.h"
#include "app/win32/win32_main_window.h"
#include "window/access_key.h"
#include "window/setup_dialog_layout.h"

namespace layout = setup_dialog_layout;

namespace {

std::vector<std::string> ListEntries(HWND list) {
  std::vector<std::string> entries;
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    entries.push_back(Utf8FromWide(text));
  }
  return entries;
}

std::string SelectedText(HWND list) {
  const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return "(none)";
  return ListEntries(list)[static_cast<std::size_t>(selected)];
}

// The width of a text in the font the control shows.
int TextWidth(HWND control, const char* text) {
  HDC dc = GetDC(control);
  HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring wide = WideFromUtf8(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return size.cx;
}

LayoutRect Scaled(const LayoutRect& r, int dpi) {
  return LayoutRect{ScaleToDpi(r.left, dpi), ScaleToDpi(r.top, dpi),
                    ScaleToDpi(r.Right(), dpi) - ScaleToDpi(r.left, dpi),
                    ScaleToDpi(r.Bottom(), dpi) - ScaleToDpi(r.top, dpi)};
}

LayoutRect InGroup(const LayoutRect& r) {
  return LayoutRect{layout::kGroupBox.left + r.left, layout::kGroupBox.top + r.top, r.width,
                    r.height};
}

class Win32SetupDialogTest : public ::testing::Test {
 protected:
  void Open(std::vector<std::string> ports = {"COM1", "COM10", "COM2"}) {
    form_ = std::make_unique<SetupForm>(port_, std::move(ports));
    dialog_ = std::make_unique<TComSetupFrm>(*form_, nullptr);
    dialog_->Show();
    SetForegroundWindow(dialog_->Handle());
    Pump();
  }

  HWND List(SetupList list) const { return dialog_->List(list); }

  TComPort port_;
  std::unique_ptr<SetupForm> form_;
  std::unique_ptr<TComSetupFrm> dialog_;
};

TEST_F(Win32SetupDialogTest, HasItsTitleADialogFrameAndACloseBoxOnly) {
  Open();
  EXPECT_EQ(WindowText(dialog_->Handle()), layout::kTitle);
  const LONG_PTR style = GetWindowLongPtrW(dialog_->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(GetWindowLongPtrW(dialog_->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(Win32SetupDialogTest, PlacesEveryControlAtItsLayoutRectangle) {
  Open();
  const int dpi = dialog_->Dpi();
  RECT client{};
  GetClientRect(dialog_->Handle(), &client);
  EXPECT_EQ(client.right, ScaleToDpi(layout::kClientSize.width, dpi));
  EXPECT_EQ(client.bottom, ScaleToDpi(layout::kClientSize.height, dpi));

  EXPECT_EQ(ToLayoutRect(RectInParent(dialog_->Group())), Scaled(layout::kGroupBox, dpi));
  EXPECT_EQ(ToLayoutRect(RectInParent(dialog_->OkButton())), Scaled(layout::kOkButton, dpi));
  EXPECT_EQ(ToLayoutRect(RectInParent(dialog_->CancelButton())),
            Scaled(layout::kCancelButton, dpi));
  for (const layout::ListRow& row : layout::kRows) {
    // A label starts at its place and takes the size of its text, all of it shown and no more:
    // the access key's "&" is drawn as an underline and takes no room.
    const LayoutRect label = ToLayoutRect(RectInParent(dialog_->Label(row.list)));
    const LayoutRect designed = Scaled(InGroup(row.label), dpi);
    EXPECT_EQ(label.left, designed.left) << row.caption;
    EXPECT_EQ(label.top, designed.top) << row.caption;
    EXPECT_EQ(label.width, TextWidth(dialog_->Label(row.list), row.caption)) << row.caption;
    EXPECT_LT(label.width, 2 * designed.width) << row.caption;
    EXPECT_NEAR(label.height, designed.height, ScaleToDpi(3, dpi)) << row.caption;
    // A closed drop-down list. At 96 dots per inch exactly as designed; at other densities a
    // list keeps its field as tall as its font needs, which may be a designed pixel or two more.
    const LayoutRect list = ToLayoutRect(RectInParent(List(row.list)));
    const LayoutRect box = Scaled(InGroup(row.box), dpi);
    EXPECT_EQ((LayoutRect{list.left, list.top, list.width, 0}),
              (LayoutRect{box.left, box.top, box.width, 0}))
        << row.caption;
    EXPECT_GE(list.height, box.height) << row.caption;
    EXPECT_LE(list.height, box.height + (dpi == 96 ? 0 : ScaleToDpi(2, dpi))) << row.caption;
  }
}

TEST_F(Win32SetupDialogTest, IsCentredOnTheScreenWithItsFrame) {
  Open();
  RECT frame{};
  GetWindowRect(dialog_->Handle(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(
      GetMonitorInfoW(MonitorFromWindow(dialog_->Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor));
  EXPECT_NEAR((frame.left - monitor.rcMonitor.left) - (monitor.rcMonitor.right - frame.right), 0,
              1);
  EXPECT_NEAR((frame.top - monitor.rcMonitor.top) - (monitor.rcMonitor.bottom - frame.bottom), 0,
              1);
}

TEST_F(Win32SetupDialogTest, ShowsItsTextsInTheDialogFont) {
  Open();
  EXPECT_EQ(WindowText(dialog_->Group()), layout::kGroupCaption);
  EXPECT_EQ(WindowText(dialog_->OkButton()), layout::kOkText);
  EXPECT_EQ(WindowText(dialog_->CancelButton()), layout::kCancelText);
  for (const layout::ListRow& row : layout::kRows) {
    // With its access key; the label draws the "&" as the key's underline, not as a character.
    // Wine's dialog manager takes the key even from a label that draws the "&" as it is, so
    // only the style shows that.
    EXPECT_EQ(WindowText(dialog_->Label(row.list)), WithAccessKey(row.caption, row.accessKey));
    EXPECT_FALSE(GetWindowLongPtrW(dialog_->Label(row.list), GWL_STYLE) & SS_NOPREFIX)
        << row.caption;
  }
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(List(SetupList::Port), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(Utf8FromWide(font.lfFaceName), layout::kFontFace);
  EXPECT_EQ(font.lfHeight, -ScaleToDpi(layout::kFontPixelHeight, dialog_->Dpi()));
  // The face the system really uses.
  HDC dc = GetDC(dialog_->Handle());
  HGDIOBJ previous = SelectObject(
      dc, reinterpret_cast<HFONT>(SendMessageW(List(SetupList::Port), WM_GETFONT, 0, 0)));
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, previous);
  ReleaseDC(dialog_->Handle(), dc);
  EXPECT_EQ(Utf8FromWide(face), layout::kFontFace);
}

TEST_F(Win32SetupDialogTest, TheListsArePickOnlyAndOpenOnTheStartSettings) {
  Open();
  const struct {
    SetupList list;
    const char* selected;
    std::size_t count;
  } lists[] = {
      {SetupList::Port, "COM1", 3},   {SetupList::BaudRate, "9600", 16},
      {SetupList::DataBits, "8", 4},  {SetupList::StopBits, "1", 3},
      {SetupList::Parity, "None", 5}, {SetupList::FlowControl, "Software", 4},
  };
  for (const auto& l : lists) {
    EXPECT_EQ((GetWindowLongPtrW(List(l.list), GWL_STYLE) & 3), CBS_DROPDOWNLIST);
    EXPECT_EQ(ListEntries(List(l.list)), form_->Entries(l.list));
    EXPECT_EQ(ListEntries(List(l.list)).size(), l.count);
    EXPECT_EQ(SelectedText(List(l.list)), l.selected);
  }
  EXPECT_EQ(ListEntries(List(SetupList::FlowControl)),
            (std::vector<std::string>{"Hardware", "Software", "None", "Custom"}));
}

TEST_F(Win32SetupDialogTest, APortThatIsNotListedShowsNoSelection) {
  Open({"COM3", "COM4"});
  EXPECT_EQ(SelectedText(List(SetupList::Port)), "(none)");
}

TEST_F(Win32SetupDialogTest, OkIsTheDefaultButtonAndTabFollowsTheLists) {
  Open();
  EXPECT_EQ(LOWORD(SendMessageW(dialog_->Handle(), DM_GETDEFID, 0, 0)), IDOK);
  EXPECT_EQ(GetWindowLongPtrW(dialog_->OkButton(), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetFocus(), List(SetupList::Port));
  const HWND order[] = {List(SetupList::BaudRate),    List(SetupList::DataBits),
                        List(SetupList::StopBits),    List(SetupList::Parity),
                        List(SetupList::FlowControl), dialog_->OkButton(),
                        dialog_->CancelButton(),      List(SetupList::Port)};
  for (HWND expected : order) {
    PostKey(GetFocus(), VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), expected) << WindowText(expected);
  }
}

TEST_F(Win32SetupDialogTest, APickChangesOnlyThatListsPendingValue) {
  Open();
  PostKey(List(SetupList::BaudRate), VK_DOWN);  // 9600 -> 14400
  Pump();
  EXPECT_EQ(SelectedText(List(SetupList::BaudRate)), "14400");
  EXPECT_EQ(form_->Choices().baudRate, br14400);
  SendMessageW(List(SetupList::Parity), CB_SETCURSEL, 2, 0);
  SendMessageW(dialog_->Handle(), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(List(SetupList::Parity)), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(List(SetupList::Parity)));
  EXPECT_EQ(form_->Choices().parity, prEven);
  EXPECT_EQ(form_->Choices().port, "COM1");
  EXPECT_EQ(port_.BaudRate(), br9600);  // nothing reaches the port before OK
  EXPECT_FALSE(dialog_->Outcome().has_value());
}

// Two ways keys reach the dialog: posted to the focused window as the keyboard gives them, and
// typed through the system's input, which also keeps the keyboard state.
struct AltKeyInput {
  const char* name;
  void (*press)(char letter);
};

const AltKeyInput kAltKeyInputs[] = {
    {"posted", [](char letter) { PostAltKey(GetFocus(), letter); }},
    {"typed", TypeAltKey},
};

// Alt and a label's letter take the focus to the list after that label, from anywhere in the
// dialog; "OK" and "Cancel" have no key, so Alt+O and Alt+C neither press them nor move.
TEST_F(Win32SetupDialogTest, AltAndALabelsKeyMovesTheFocusToItsList) {
  for (const AltKeyInput& input : kAltKeyInputs) {
    Open();
    for (const layout::ListRow& row : layout::kRows) {
      SendMessageW(dialog_->Handle(), WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(dialog_->CancelButton()), TRUE);
      ASSERT_EQ(GetFocus(), dialog_->CancelButton()) << input.name;
      const std::string selected = SelectedText(List(row.list));
      input.press(static_cast<char>(std::toupper(static_cast<unsigned char>(row.accessKey))));
      Pump();
      EXPECT_EQ(GetFocus(), List(row.list)) << input.name << ": Alt+" << row.accessKey;
      EXPECT_EQ(SelectedText(List(row.list)), selected) << input.name << ": " << row.caption;
      EXPECT_FALSE(dialog_->Outcome().has_value()) << input.name << ": " << row.caption;
    }
    for (char letter : {'O', 'C'}) {
      SendMessageW(dialog_->Handle(), WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(dialog_->CancelButton()), TRUE);
      input.press(letter);
      Pump();
      EXPECT_EQ(GetFocus(), dialog_->CancelButton()) << input.name << ": Alt+" << letter;
      EXPECT_FALSE(dialog_->Outcome().has_value()) << input.name << ": Alt+" << letter;
    }
    dialog_.reset();
  }
}

struct KeyCase {
  const char* name;
  void (*prepare)(TComSetupFrm&);
  UINT key;
  std::optional<bool> outcome;  // empty: still open
};

// F4 on the focused Parity list drops it down.
void DropDownParity(TComSetupFrm& d) {
  SetFocus(d.List(SetupList::Parity));
  PostKey(d.List(SetupList::Parity), VK_F4);
  Pump();
  ASSERT_EQ(SendMessageW(d.List(SetupList::Parity), CB_GETDROPPEDSTATE, 0, 0), TRUE);
}

TEST_F(Win32SetupDialogTest, KeysEndItAsTheDialogManagerDoesButEscapeNever) {
  const KeyCase cases[] = {
      {"Enter on a list: OK", [](TComSetupFrm&) {}, VK_RETURN, true},
      {"Escape on a list: nothing", [](TComSetupFrm&) {}, VK_ESCAPE, std::nullopt},
      {"Enter on OK: OK",
       [](TComSetupFrm& d) {
         for (int i = 0; i < 6; ++i) PostKey(GetFocus(), VK_TAB), Pump();
         ASSERT_EQ(GetFocus(), d.OkButton());
       },
       VK_RETURN, true},
      {"Enter on Cancel: Cancel",
       [](TComSetupFrm& d) {
         for (int i = 0; i < 7; ++i) PostKey(GetFocus(), VK_TAB), Pump();
         ASSERT_EQ(GetFocus(), d.CancelButton());
       },
       VK_RETURN, false},
      {"Space on Cancel: Cancel",
       [](TComSetupFrm& d) {
         for (int i = 0; i < 7; ++i) PostKey(GetFocus(), VK_TAB), Pump();
         ASSERT_EQ(GetFocus(), d.CancelButton());
       },
       VK_SPACE, false},
      {"Escape on Cancel: nothing",
       [](TComSetupFrm&) {
         for (int i = 0; i < 7; ++i) PostKey(GetFocus(), VK_TAB), Pump();
       },
       VK_ESCAPE, std::nullopt},
      {"Enter on a dropped-down list: only closes it", DropDownParity, VK_RETURN, std::nullopt},
      {"Escape on a dropped-down list: only closes it", DropDownParity, VK_ESCAPE, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    Open();
    c.prepare(*dialog_);
    HWND focus = GetFocus();
    PostKey(focus, c.key);
    Pump();
    EXPECT_EQ(dialog_->Outcome(), c.outcome) << c.name;
    EXPECT_EQ(SendMessageW(List(SetupList::Parity), CB_GETDROPPEDSTATE, 0, 0), FALSE) << c.name;
    dialog_.reset();
  }
}

TEST_F(Win32SetupDialogTest, TheCloseBoxIsCancel) {
  Open();
  PostMessageW(dialog_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_EQ(dialog_->Outcome(), std::optional<bool>(false));
}

// The whole opening from the main window: modal, and OK writes what was picked.
class Win32SetupFromWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<Win32MainWindow>("Title", boxes_, PlatformDeviceLayer(), [] {
      return std::vector<std::string>{"COM1", "COM10", "COM2"};
    });
    ShowWindow(window_->Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(window_->Handle());
    Pump();
  }

  // Presses Config; while the dialog is up, picks the next port by key (COM1 -> COM10), then
  // ends it with `end`.
  void ConfigWith(void (*end)(HWND dialog)) {
    RepeatedAction drive([end] {
      HWND dialog = FindThreadWindow("Setup");
      if (!dialog) return false;
      PostKey(GetFocus(), VK_DOWN);
      end(dialog);
      return true;
    });
    SendMessageW(window_->ConfigButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(drive.Done());
  }

  RecordingBoxes boxes_;
  std::unique_ptr<Win32MainWindow> window_;
};

TEST_F(Win32SetupFromWindowTest, OkWritesThePicksIntoThePort) {
  ConfigWith([](HWND) { PostKey(GetFocus(), VK_RETURN); });
  EXPECT_EQ(window_->Behaviour().ComPort().Port(), "COM10");
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_TRUE(IsWindowEnabled(window_->Handle()));
}

// The keyboard alone, through the dialog's own modal loop: Alt+B to the baud rates, Down to the
// next one, Enter for OK.
TEST_F(Win32SetupFromWindowTest, AnAccessKeyReachesItsListInTheModalLoop) {
  int step = 0;
  RepeatedAction drive([&step] {
    HWND dialog = FindThreadWindow("Setup");
    if (!dialog) return false;
    HWND baudRate = GetDlgItem(dialog, IDC_FIRST_LIST + static_cast<int>(SetupList::BaudRate));
    if (step++ == 0) {
      PostAltKey(GetFocus(), 'B');
      return false;
    }
    if (GetFocus() != baudRate) {
      if (step < 20) return false;
      PostMessageW(dialog, WM_CLOSE, 0, 0);  // never there: the port stays as it was
      return true;
    }
    PostKey(baudRate, VK_DOWN);
    PostKey(baudRate, VK_RETURN);
    return true;
  });
  SendMessageW(window_->ConfigButton(), BM_CLICK, 0, 0);
  ASSERT_TRUE(drive.Done());
  EXPECT_EQ(window_->Behaviour().ComPort().BaudRate(), br14400);
  EXPECT_EQ(window_->Behaviour().ComPort().Port(), "COM1");
}

TEST_F(Win32SetupFromWindowTest, TheCloseBoxLeavesThePortAsItWas) {
  ConfigWith([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
  EXPECT_EQ(window_->Behaviour().ComPort().Port(), "COM1");
  EXPECT_TRUE(IsWindowEnabled(window_->Handle()));
}

// However the dialog ends, the main window is active again with the focus on Config: the owner
// must be enabled before the dialog goes, or the system hands the activation to no window (or
// another program's) and keys go nowhere until a click.
struct EndCase {
  const char* name;
  void (*end)(HWND dialog);
};

TEST_F(Win32SetupFromWindowTest, AfterItClosesTheMainWindowIsActiveWithTheFocusOnConfig) {
  const EndCase cases[] = {
      {"OK", [](HWND dialog) { PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }},
      {"Cancel",
       [](HWND dialog) { PostMessageW(GetDlgItem(dialog, IDC_CANCEL_BUTTON), BM_CLICK, 0, 0); }},
      {"close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Enter on Cancel",
       [](HWND dialog) {
         // The focus moves as the dialog manager moves it (Tab to Cancel is the key test's).
         HWND cancel = GetDlgItem(dialog, IDC_CANCEL_BUTTON);
         SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
         PostKey(cancel, VK_RETURN);
       }},
  };
  for (const EndCase& c : cases) {
    ASSERT_EQ(GetActiveWindow(), window_->Handle()) << c.name;
    ASSERT_EQ(GetFocus(), window_->ConfigButton()) << c.name;
    ConfigWith(c.end);
    Pump();
    EXPECT_EQ(FindThreadWindow("Setup"), nullptr) << c.name;
    EXPECT_TRUE(IsWindowEnabled(window_->Handle())) << c.name;
    EXPECT_EQ(GetActiveWindow(), window_->Handle()) << c.name;
    EXPECT_EQ(GetForegroundWindow(), window_->Handle()) << c.name;
    EXPECT_EQ(GetFocus(), window_->ConfigButton()) << c.name;
    // The keyboard works at once: Space on the focused Config opens the dialog again.
    RepeatedAction close([] {
      HWND dialog = FindThreadWindow("Setup");
      if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
      return dialog != nullptr;
    });
    PostKey(GetFocus(), VK_SPACE);
    Pump();
    EXPECT_TRUE(close.Done()) << c.name << ": a key after the dialog closed went nowhere";
    if (GetActiveWindow() != window_->Handle()) {
      // Let the next case start from an active window.
      SetForegroundWindow(window_->Handle());
      Pump();
    }
  }
}

}  // namespace
