// The rules that tables define: application title, error text, status line, lamp picture placement
// and transparency.
#include <gtest/gtest.h>

#include <QImage>

#include "app/application_title.h"
#include "app/error_text.h"
#include "app/installer_status.h"
#include "app/lamp_picture.h"
#include "app/veska_application.h"

#include <QIcon>

namespace {

// Checks the small functions that turn an input into something the user sees. Tables of rows cover
// the title made from a program path, the error text and the status line for an installer choice.
// The lamp picture helpers are tried first on tiny images built pixel by pixel, then on the
// program's own pictures. Those last tests, and the icon test, read Qt resources under :/lamps and
// :/icons, so the resources must be linked into the test program.
struct TitleCase {
  const char16_t* path;
  const char16_t* title;
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase> {};

// The expected title is the part after the last separator, cut at its first full stop, with the
// first character left alone and the rest in lower case. So SEND.TOOL.EXE becomes SEND and then
// Send, while xfer.exe keeps its small x.
TEST_P(ApplicationTitleTest, FormsTitleFromProgramFile) {
  const TitleCase& c = GetParam();
  EXPECT_EQ(ApplicationTitle(QString::fromUtf16(c.path)), QString::fromUtf16(c.title));
}

// Slash and backslash both separate folders, even mixed in one path. Lower-casing reaches beyond
// ASCII, and a path ending in a separator has no file name, hence an empty title.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationTitleTest,
    ::testing::Values(TitleCase{u"C:\\Tools\\SEND.TOOL.EXE", u"Send"},
                      TitleCase{u"xfer.exe", u"xfer"},
                      TitleCase{u"D:\\a.b\\VeskaSend.exe", u"Veskasend"},   // full stop in a folder
                      TitleCase{u"/usr/local/bin/veskasend", u"veskasend"},  // slash, no extension
                      TitleCase{u"C:\\mixed/dir\\ABC.exe", u"Abc"},          // the later separator wins
                      TitleCase{u"C:/Tools/.hidden", u""},                   // cut at once
                      TitleCase{u"C:\\Tools\\X.EXE", u"X"},
                      TitleCase{u"C:\\Tools\\ÄÖÜ.EXE", u"Äöü"},
                      TitleCase{u"C:\\Tools\\", u""}));

struct StopCase {
  const char16_t* message;
  const char16_t* shown;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<StopCase> {};

// Only the last character decides: a full stop is added if its code is greater than U+002E. The
// text ending in "(Error: 2)" stays as it is because ")" is U+0029, while "?" at U+003F gets one.
TEST_P(ErrorBoxTextTest, AppendsFullStopAboveU002E) {
  const StopCase& c = GetParam();
  EXPECT_EQ(ErrorBoxText(QString::fromUtf16(c.message)), QString::fromUtf16(c.shown));
}

// The rows ending in U+002D, U+002E and U+002F pin the comparison to strictly greater. The empty
// text has no last character to look at and must come back empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBoxTextTest,
    ::testing::Values(StopCase{u"Port Not Open", u"Port Not Open."},                      // letter
                      StopCase{u"Unable to open com port (Error: 2)", u"Unable to open com port (Error: 2)"},
                      StopCase{u"Done.", u"Done."},                                        // full stop
                      StopCase{u"Stop!", u"Stop!"},                                        // U+0021
                      StopCase{u"Why?", u"Why?."},                                         // U+003F
                      StopCase{u"終わり。", u"終わり。."},                               // U+3002
                      StopCase{u"", u""},                                                  // empty
                      StopCase{u"code 7", u"code 7."},                                     // digit
                      StopCase{u"label:", u"label:."},                                     // colon
                      StopCase{u"trailing ", u"trailing "},                                // space
                      StopCase{u"a,", u"a,"},                                              // comma
                      StopCase{u"a-", u"a-"},                                              // U+002D
                      StopCase{u"a/", u"a/."}));                                           // U+002F

struct StatusCase {
  InstallerChoice choice;
  const char* text;
  QColor color;
  bool transferEnabled;
};

class InstallerStatusTest : public ::testing::TestWithParam<StatusCase> {};

// The detection tests expect these same texts and colours on the form itself, so a change of
// wording has to be made in both tables.
TEST_P(InstallerStatusTest, StatusLineFollowsChoice) {
  const StatusCase& c = GetParam();
  const InstallerStatus status = StatusFor(c.choice);
  EXPECT_EQ(status.text, QString::fromUtf8(c.text));
  EXPECT_EQ(status.color, c.color);
  EXPECT_EQ(status.transferEnabled, c.transferEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallerStatusTest,
    ::testing::Values(StatusCase{InstallerChoice::VeskaC, "VESKAC.BAS found.", QColor(0, 0, 128), true},
                      StatusCase{InstallerChoice::Veska, "VESKA.BAS found.", QColor(0, 0, 128), true},
                      StatusCase{InstallerChoice::None, "VESKA installer not found.", QColor(255, 0, 0), false}));

// The offset is half the space left over on each axis, calculated separately: 40 x 20 around 15 x
// 15 leaves 25 and 5, giving 12 and 2. In a 10 x 10 area the difference is -5, and the result must
// be 0, not a negative offset.
TEST(LampPicture, CentredOffsetRoundsDownAndNeverGoesBelowZero) {
  struct Case {
    QSize area, picture;
    QPoint offset;
  };
  const Case cases[] = {
      {{25, 25}, {15, 15}, {5, 5}},
      {{24, 26}, {15, 15}, {4, 5}},  // 4.5 rounds down
      {{10, 10}, {15, 15}, {0, 0}},  // larger picture: pinned at the corner
      {{15, 15}, {15, 15}, {0, 0}},
      {{40, 20}, {15, 15}, {12, 2}},
  };
  // The widths differ from row to row, so the printed width tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(CentredOffset(c.area, c.picture), c.offset) << c.area.width();
}

TEST(LampPicture, BottomLeftColourBecomesTransparentEverywhere) {
  // RGB32 carries no usable alpha, so the transparent pixels expected below have to come from
  // TransparentByCorner giving its result an alpha channel.
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(QColor(128, 128, 0));
  picture.setPixelColor(1, 1, QColor(255, 0, 0));
  picture.setPixelColor(2, 0, QColor(128, 128, 1));  // near olive: stays
  const QImage result = TransparentByCorner(picture);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // Two of the twelve pixels differ from the bottom-left one at (0, 2) and stay opaque; the
      // other ten must vanish. The match is exact: one step of blue is enough to keep a pixel.
      const bool kept = (x == 1 && y == 1) || (x == 2 && y == 0);
      EXPECT_EQ(qAlpha(result.pixel(x, y)), kept ? 255 : 0) << x << "," << y;
    }
  EXPECT_EQ(result.pixelColor(1, 1), QColor(255, 0, 0));
}

// The transparent colour is read from the picture, not fixed to olive. Rows count downwards, so
// bottom left is (0, 1) here; (1, 0) has the same colour and vanishes too, though it touches that
// pixel only diagonally.
TEST(LampPicture, CornerIsWhateverColourTheBottomLeftPixelHas) {
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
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
  for (const Case& c : {Case{"LEDREDON", QColor(255, 0, 0)}, Case{"LEDREDOFF", QColor(128, 0, 0)}}) {
    const QImage raw(QStringLiteral(":/lamps/%1.png").arg(QLatin1String(c.name)));
    // A picture that fails to load has size 0 x 0, so stopping here avoids reading pixels outside
    // it.
    ASSERT_EQ(raw.size(), QSize(15, 15)) << c.name;
    EXPECT_LE(raw.colorCount(), 16) << c.name;
    // This is the bottom-left pixel, the one that sets the transparent colour; another colour here
    // would leave the olive corners visible.
    EXPECT_EQ(raw.pixelColor(0, 14), QColor(128, 128, 0)) << c.name;
    EXPECT_EQ(raw.pixelColor(7, 7), c.centre) << c.name;
    // Takes the bare name, without resource path or extension. The raw picture was checked first,
    // so a failure from here on points to the loading step.
    const QImage lamp = LoadLampPicture(QString::fromLatin1(c.name));
    for (QPoint corner : {QPoint(0, 0), QPoint(14, 0), QPoint(0, 14), QPoint(14, 14)})
      EXPECT_EQ(qAlpha(lamp.pixel(corner)), 0) << c.name;
    EXPECT_EQ(qAlpha(lamp.pixel(7, 7)), 255) << c.name;
  }
}

// Each size is checked twice: the resource picture for its dimensions and clear corner, then the
// assembled icon for offering that size. A picture present in the resources but not added to the
// icon fails the second check.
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
