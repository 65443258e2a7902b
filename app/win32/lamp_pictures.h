// The two lamp pictures from the program's resources ("LEDREDON" lit, "LEDREDOFF" unlit), and
// the colour that is transparent in them: that of the bottom-left pixel.
#pragma once

#include "app/win32/win32_handles.h"

class LampPictures {
 public:
  LampPictures();  // raises Win32Error when a picture is missing

  HBITMAP Picture(bool lit) const { return lit ? lit_.Get() : unlit_.Get(); }
  // Bottom-left pixel of each picture (olive in both).
  COLORREF Transparent(bool lit) const { return lit ? litCorner_ : unlitCorner_; }
  SIZE Size() const { return size_; }

 private:
  BitmapHandle lit_;
  BitmapHandle unlit_;
  COLORREF litCorner_ = 0;
  COLORREF unlitCorner_ = 0;
  SIZE size_{};
};
