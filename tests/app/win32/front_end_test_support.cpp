/*
 * Lets tests act on Win32 windows as a user would and inspect the result: boxes are recorded
 * instead of shown, keys are posted or injected, and geometry, text and pixels are read back.
 * Posted keys and the ticks of a RepeatedAction take effect only while the owning thread
 * dispatches messages, in Pump or in a modal loop.
 */
#include "front_end_test_support.h"

#include <chrono>
#include <random>
#include <fstream>
#include <thread>

#include "app/win32/message_pump.h"

void RecordingBoxes::ShowError(HWND owner, const std::wstring& caption, const std::wstring& text) {
  // The record is stored before onBox runs, so the callback can already find it in boxes. The
  // leading flag tells errors (true) from messages (false).
  boxes.push_back({true, owner, Utf8FromWide(caption), Utf8FromWide(text)});
  if (onBox) onBox(boxes.back());
}

void RecordingBoxes::ShowMessage(HWND owner, const std::wstring& caption,
                                 const std::wstring& text) {
  boxes.push_back({false, owner, Utf8FromWide(caption), Utf8FromWide(text)});
  if (onBox) onBox(boxes.back());
}

void PostKey(HWND target, UINT virtualKey) {
  // The low word of lParam is the repeat count and the scan code starts at bit 16: Enter, scan
  // code 0x1C, goes down with 0x1C0001.
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
  PostMessageW(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// The letter must be upper case, because virtual key codes of letters equal their capitals: 'P' is
// 0x50, while 'p' is 0x70, the code of F1.
void PostAltKey(HWND target, char letter) {
  // Bit 29: Alt is down; bit 30: the key was down before; bit 31: it is being released.
  constexpr LPARAM kAlt = 1 << 29;
  constexpr LPARAM kUp = (1u << 30) | (1u << 31);
  const UINT key = static_cast<unsigned char>(letter);
  const LPARAM altScan = static_cast<LPARAM>(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC)) << 16;
  const LPARAM keyScan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_SYSKEYDOWN, VK_MENU, 1 | altScan | kAlt);
  PostMessageW(target, WM_SYSKEYDOWN, key, 1 | keyScan | kAlt);
  PostMessageW(target, WM_SYSKEYUP, key, 1 | keyScan | kAlt | kUp);
  // Alt itself is up by now, so this message lacks the Alt bit.
  PostMessageW(target, WM_SYSKEYUP, VK_MENU, 1 | altScan | kUp);
}

// Unlike PostAltKey this names no target: SendInput feeds the system's input, which goes to
// whichever window has the keyboard. The order is Alt down, letter down, letter up, Alt up.
void TypeAltKey(char letter) {
  const WORD key = static_cast<unsigned char>(letter);
  INPUT inputs[4] = {};
  const WORD keys[4] = {VK_MENU, key, key, VK_MENU};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
    inputs[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(4, inputs, sizeof(INPUT));
}

void Pump() {
  ProcessPendingMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Handles what came in during the pause, such as timer ticks.
  ProcessPendingMessages();
}

RECT RectInParent(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // A RECT is passed as two points, its top left and bottom right corners. Without a parent the
  // result stays in screen coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LayoutRect ToLayoutRect(const RECT& r) {
  return LayoutRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string WindowText(HWND window) {
  // The extra character holds the terminator, which GetWindowTextW leaves out of its count: "OK"
  // needs a buffer of 3 and is cut back to 2.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8FromWide(text);
}

namespace {

Rgb FromColorRef(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

}  // namespace

// The point is in client coordinates and must be visible: elsewhere GetPixel returns CLR_INVALID,
// whose channels all read 255, like white.
Rgb PixelAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return FromColorRef(c);
}

// The right and bottom edges are excluded, so left 10 and right 14 cover four columns.
int CountPixels(HWND window, const RECT& area, Rgb colour) {
  HDC dc = GetDC(window);
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (FromColorRef(GetPixel(dc, x, y)) == colour) ++count;
  ReleaseDC(window, dc);
  return count;
}

Rgb SystemColour(int index) { return FromColorRef(GetSysColor(index)); }

WorkingFolder::WorkingFolder(const std::vector<std::string>& files)
    : previous_(std::filesystem::current_path()) {
  // The random suffix keeps separate runs out of each other's folders.
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("veska-front-end-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
  for (const std::string& name : files)
    std::ofstream(path_ / name, std::ios::binary) << "10 PRINT \"VESKA\"\r\n";
  std::filesystem::current_path(path_);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  // Step out first, since Windows does not remove a process's current directory. The error codes
  // keep the destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The timer belongs to a message-only window, so any message loop on this thread runs the step,
// even the loop of a modal dialog that blocks the test.
RepeatedAction::RepeatedAction(std::function<bool()> step, UINT intervalMs)
    : step_(std::move(step)) {
  static const wchar_t kClass[] = L"VeskaTestRepeatedAction";
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  // A class can be registered only once per module, so later instances reuse it.
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), kClass, &cls)) {
    cls = WNDCLASSEXW{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &RepeatedAction::WindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kClass;
    RegisterClassExW(&cls);
  }
  window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // Messages sent during creation come before this pointer is set; WindowProc then sees null and
  // passes them on.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(window_, 1, intervalMs, nullptr);
}

RepeatedAction::~RepeatedAction() {
  KillTimer(window_, 1);
  DestroyWindow(window_);
}

LRESULT CALLBACK RepeatedAction::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* self = reinterpret_cast<RepeatedAction*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // KillTimer leaves a WM_TIMER already queued in place, so done_ keeps the step from running
  // again after it returned true.
  if (message == WM_TIMER && self && !self->done_) {
    if (self->step_()) {
      self->done_ = true;
      KillTimer(window, 1);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Looks only at visible top-level windows of the calling thread with exactly this caption, and
// returns null if there is none.
HWND FindThreadWindow(const std::string& caption) {
  struct Search {
    std::string caption;
    HWND found = nullptr;
  } search{caption};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(window) && WindowText(window) == s->caption) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
