/*
 * Reduces a program path to its bare name and evens out the capitals.
 */
#include "app/application_title.h"

#include <algorithm>

QString ApplicationTitle(const QString& programFilePath) {
  // Without a separator both searches give -1, so mid(0) keeps the whole string.
  const qsizetype lastSeparator =
      std::max(programFilePath.lastIndexOf(u'\\'), programFilePath.lastIndexOf(u'/'));
  QString name = programFilePath.mid(lastSeparator + 1);
  const qsizetype stop = name.indexOf(u'.');
  if (stop >= 0) name.truncate(stop);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}
