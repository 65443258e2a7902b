/*
 * Return or keypad Enter clicks; with Shift, Ctrl or Alt held the key goes to QPushButton.
 */
#include "app/qt/push_button.h"

#include <QKeyEvent>

void PushButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
      click();
      return;
    }
  }
  QPushButton::keyPressEvent(event);
}
