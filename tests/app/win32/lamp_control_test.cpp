// The lamps of the Win32 window: the pictures they draw, their transparent corners, and the
// handling of every pending message at each change, posted work from other threads included.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "front_end_test_support.h"
#include "app/win32/win32_main_window.h"
#include "window/main_window_layout.h"

namespace layout = main_window_layout;

namespace {

class Win32LampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<WorkingFolder>(std::vector<std::string>{"VESKA.BAS"});
    window_ = std::make_unique<Win32MainWindow>("Title", boxes_);
    ShowWindow(window_->Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(window_->Handle());
    UpdateWindow(window_->Handle());
    Pump();
    ASSERT_EQ(GetFocus(), window_->ConfigButton());
  }

  // The lamp area's centre, and the picture's top-left corner (olive in the picture).
  POINT Centre() const {
    const int size = ScaleToDpi(layout::kConnectionLamp.width, window_->Dpi());
    return POINT{size / 2, size / 2};
  }
  POINT PictureCorner() const {
    const int area = ScaleToDpi(layout::kConnectionLamp.width, window_->Dpi());
    const int picture = ScaleToDpi(layout::kLampPictureSize, window_->Dpi());
    return POINT{CentredOffset(area, picture), CentredOffset(area, picture)};
  }

  void TearDown() override {
    window_.reset();
    folder_.reset();
  }

  RecordingBoxes boxes_;
  std::unique_ptr<WorkingFolder> folder_;
  std::unique_ptr<Win32MainWindow> window_;
};

constexpr Rgb kLit{255, 0, 0};
constexpr Rgb kUnlit{128, 0, 0};
constexpr Rgb kOlive{128, 128, 0};

TEST_F(Win32LampTest, DrawsTheLitOrUnlitPictureWithTheBackgroundInItsCorners) {
  HWND connection = window_->ConnectionLamp().Handle();
  HWND transmit = window_->TransmitLamp().Handle();
  EXPECT_EQ(PixelAt(connection, Centre().x, Centre().y), kUnlit);
  EXPECT_EQ(PixelAt(transmit, Centre().x, Centre().y), kUnlit);

  window_->Behaviour().ConnectionLamp().ConnectionChanged(true);
  EXPECT_EQ(PixelAt(connection, Centre().x, Centre().y), kLit);
  EXPECT_EQ(PixelAt(transmit, Centre().x, Centre().y), kUnlit);
  window_->Behaviour().TransmitLamp().TransmissionChanged(true);
  EXPECT_EQ(PixelAt(transmit, Centre().x, Centre().y), kLit);
  window_->Behaviour().ConnectionLamp().ConnectionChanged(false);
  EXPECT_EQ(PixelAt(connection, Centre().x, Centre().y), kUnlit);

  for (HWND lamp : {connection, transmit}) {
    // The olive corners and the margin around the picture show the window's background.
    EXPECT_EQ(PixelAt(lamp, PictureCorner().x, PictureCorner().y), SystemColour(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(lamp, 0, 0), SystemColour(COLOR_BTNFACE));
    RECT area{};
    GetClientRect(lamp, &area);
    EXPECT_EQ(CountPixels(lamp, area, kOlive), 0);
  }
}

TEST_F(Win32LampTest, AChangeHandlesEveryPendingMessageBeforeItReturns) {
  int ran = 0;
  window_->PostToUiThread([&] { ++ran; });
  window_->PostToUiThread([&] { ++ran; });
  PostKey(window_->ConfigButton(), VK_TAB);
  EXPECT_EQ(ran, 0);
  window_->Behaviour().TransmitLamp().TransmissionChanged(true);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(GetFocus(), window_->TransferButton());  // the Tab was handled too
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Win32LampTest, WorkPostedFromAnotherThreadRunsOnTheWindowsThreadOrNotAtAll) {
  const DWORD uiThread = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  std::thread poster([&] { window_->PostToUiThread([&] { ranOn = GetCurrentThreadId(); }); });
  poster.join();
  EXPECT_EQ(ranOn.load(), 0u);  // not before this thread handles its messages
  Pump();
  EXPECT_EQ(ranOn.load(), uiThread);

  // Once the window has closed, posted work is dropped.
  SendMessageW(window_->CloseButton(), BM_CLICK, 0, 0);
  ASSERT_FALSE(window_->IsOpen());
  bool ranAfterClose = false;
  std::thread late([&] { window_->PostToUiThread([&] { ranAfterClose = true; }); });
  late.join();
  Pump();
  EXPECT_FALSE(ranAfterClose);
}

}  // namespace
