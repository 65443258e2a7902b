/*
 * Registers substitute fonts and picks the dialog's typeface by screen scale. The application
 * object must exist first, as Qt's font database needs it.
 */
#include "app/qt/app_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QString>

#include "window/main_window_layout.h"
#include "window/setup_dialog_layout.h"

void AddWindowsFontStandIns() {
#ifndef Q_OS_WIN
  const QDir folder(QStringLiteral("/usr/share/wine/fonts"));
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
    const QString path = folder.filePath(QString::fromLatin1(file));
    if (QFileInfo::exists(path)) QFontDatabase::addApplicationFont(path);
  }
#endif
}

QString DialogFontFace(double devicePixelRatio) {
  // A ratio of exactly 1.0 keeps the design face; 1.25 already switches to the window's.
  return QString::fromUtf8(devicePixelRatio > 1.0 ? main_window_layout::kFontFace
                                                  : setup_dialog_layout::kFontFace);
}
