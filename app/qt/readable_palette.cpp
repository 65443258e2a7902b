#include "app/qt/readable_palette.h"

#include <QColor>

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

QPalette ReadablePalette(const QPalette& system, const QPalette& light) {
  return IsDarkPalette(system) ? light : system;
}
