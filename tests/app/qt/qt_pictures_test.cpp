// The pictures the Qt front end draws: the lamps with their corners made transparent, and the
// program's icon.
#include <gtest/gtest.h>

#include <QImage>

#include "app/qt/lamp_picture.h"
#include "app/qt/veska_application.h"

#include <QIcon>

namespace {

// Small images built in memory pin down the rule of TransparentByCorner: the exact colour of the
// bottom-left pixel turns to alpha 0 wherever it occurs, and the other pixels stay opaque. The
// lamp pictures in the resources are then read twice, raw and through LoadLampPicture, so that
// both the stored olive corner and its transparent result are checked. The icon test holds the
// picture of each size against the sizes ProgramIcon offers.
TEST(LampPicture, BottomLeftColourBecomesTransparentEverywhere) {
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(QColor(128, 128, 0));
  picture.setPixelColor(1, 1, QColor(255, 0, 0));
  // One step of blue away from the corner colour, so a match with any tolerance would clear this
  // pixel too.
  picture.setPixelColor(2, 0, QColor(128, 128, 1));  // near olive: stays
  const QImage result = TransparentByCorner(picture);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool kept = (x == 1 && y == 1) || (x == 2 && y == 0);
      EXPECT_EQ(qAlpha(result.pixel(x, y)), kept ? 255 : 0) << x << "," << y;
    }
  EXPECT_EQ(result.pixelColor(1, 1), QColor(255, 0, 0));
}

TEST(LampPicture, CornerIsWhateverColourTheBottomLeftPixelHas) {
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  // Rows count downwards, so (0, 1) is the bottom-left pixel of a 2 x 2 image and (1, 0) the one
  // diagonally opposite.
  picture.setPixelColor(0, 1, QColor(10, 20, 30));
  picture.setPixelColor(1, 0, QColor(10, 20, 30));
  const QImage result = TransparentByCorner(picture);
  EXPECT_EQ(qAlpha(result.pixel(0, 1)), 0);
  EXPECT_EQ(qAlpha(result.pixel(1, 0)), 0);
  EXPECT_EQ(qAlpha(result.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(result.pixel(1, 1)), 255);
}

// The program's own pictures: 15 x 15, olive corners that vanish, the centre colour of each state.
TEST(LampPicture, ProgramPicturesHaveTheirCentresAndClearCorners) {
  struct Case {
    const char* name;
    QColor centre;
  };
  for (const Case& c :
       {Case{"LEDREDON", QColor(255, 0, 0)}, Case{"LEDREDOFF", QColor(128, 0, 0)}}) {
    const QImage raw(QStringLiteral(":/lamps/%1.png").arg(QLatin1String(c.name)));
    // A picture that cannot be loaded is null and has size 0 x 0; stopping here keeps the pixel
    // reads below inside the image.
    ASSERT_EQ(raw.size(), QSize(15, 15)) << c.name;
    EXPECT_LE(raw.colorCount(), 16) << c.name;
    EXPECT_EQ(raw.pixelColor(0, 14), QColor(128, 128, 0)) << c.name;
    EXPECT_EQ(raw.pixelColor(7, 7), c.centre) << c.name;
    const QImage lamp = LoadLampPicture(QString::fromLatin1(c.name));
    for (QPoint corner : {QPoint(0, 0), QPoint(14, 0), QPoint(0, 14), QPoint(14, 14)})
      EXPECT_EQ(qAlpha(lamp.pixel(corner)), 0) << c.name;
    EXPECT_EQ(qAlpha(lamp.pixel(7, 7)), 255) << c.name;
  }
}

TEST(ProgramIcon, HasAllFiveSizesWithAlpha) {
  const QIcon icon = ProgramIcon();
  for (int size : {16, 24, 32, 48, 256}) {
    const QImage image(QStringLiteral(":/icons/icon-%1.png").arg(size));
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_TRUE(image.hasAlphaChannel()) << size;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;  // the corners are see-through
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  }
}

}  // namespace
