/*
 * Loads both pictures once and reads from each the colour to leave out when drawing.
 */
#include "app/win32/lamp_pictures.h"

#include "app/win32/win32_error.h"

namespace {

BitmapHandle LoadPicture(const wchar_t* name) {
  // As a DIB section the picture keeps its own colour format instead of taking the display's.
  BitmapHandle picture(static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!picture) ThrowLastError("LoadImage (lamp picture)");
  return picture;
}

COLORREF BottomLeftPixel(HBITMAP picture, SIZE size) {
  MemoryDc dc(nullptr);
  const SelectedObject selected(dc.Get(), picture);
  // Rows count from the top, so a picture 15 high has its bottom row at 14.
  return GetPixel(dc.Get(), 0, size.cy - 1);
}

SIZE SizeOf(HBITMAP picture) {
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

LampPictures::LampPictures() : lit_(LoadPicture(L"LEDREDON")), unlit_(LoadPicture(L"LEDREDOFF")) {
  // Size() reports the lit picture's size for both.
  size_ = SizeOf(lit_.Get());
  litCorner_ = BottomLeftPixel(lit_.Get(), size_);
  unlitCorner_ = BottomLeftPixel(unlit_.Get(), SizeOf(unlit_.Get()));
}
