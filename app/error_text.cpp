/*
 * Finishes an error message with a full stop where its last character calls for one.
 */
#include "app/error_text.h"

QString ErrorBoxText(const QString& message) {
  // Emptiness is tested first because back() needs a character.
  if (message.isEmpty() || message.back().unicode() <= u'.') return message;
  return message + u'.';
}
