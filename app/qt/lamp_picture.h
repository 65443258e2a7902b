// The pictures a lamp draws: the resources with their corner colour made transparent.
#pragma once

#include <QImage>
#include <QString>

// The picture with every pixel of its bottom-left pixel's colour made transparent.
QImage TransparentByCorner(const QImage& picture);

// A lamp picture from the resources by its name ("LEDREDON", "LEDREDOFF"), corner made transparent.
QImage LoadLampPicture(const QString& name);
