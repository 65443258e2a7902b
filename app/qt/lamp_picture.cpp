/*
 * Loads lamp pictures and clears their background by colour.
 */
#include "app/qt/lamp_picture.h"

QImage TransparentByCorner(const QImage& picture) {
  // In this format each pixel is one QRgb, which the scan line cast below relies on.
  QImage result = picture.convertToFormat(QImage::Format_ARGB32);
  if (result.isNull()) return result;
  // Kept as a copy, because the loop clears the corner pixel itself.
  const QRgb corner = result.pixel(0, result.height() - 1);
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x)
      if (line[x] == corner) line[x] = qRgba(0, 0, 0, 0);
  }
  return result;
}

QImage LoadLampPicture(const QString& name) {
  return TransparentByCorner(QImage(QStringLiteral(":/lamps/%1.png").arg(name)));
}
