#include "app/qt/app_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QString>

void AddWindowsFontStandIns() {
#ifndef Q_OS_WIN
  const QDir folder(QStringLiteral("/usr/share/wine/fonts"));
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
    const QString path = folder.filePath(QString::fromLatin1(file));
    if (QFileInfo::exists(path)) QFontDatabase::addApplicationFont(path);
  }
#endif
}
