// The pictures an indicator lamp draws, and where it draws them.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

// The picture with every pixel of its bottom-left pixel's colour made transparent.
QImage TransparentByCorner(const QImage& picture);

// The picture's top-left corner centred in the area: (area - picture) / 2, rounded down, never
// below 0, in each direction.
QPoint CentredOffset(QSize area, QSize picture);

// A lamp picture from the resources by its name ("LEDREDON", "LEDREDOFF"), corner made transparent.
QImage LoadLampPicture(const QString& name);
