// GoogleTest runner with the application object the dialog needs; offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The dialog's font; Debian's fonts-wine ships a stand-in outside fontconfig's path.
  QFontDatabase::addApplicationFont("/usr/share/wine/fonts/ms_sans_serif.ttf");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
