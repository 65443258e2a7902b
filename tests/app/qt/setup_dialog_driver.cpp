/*
 * Waits for the settings dialog to become the active modal widget, hands it once to the test's
 * action, and rejects it if the action leaves it visible. The waiting runs on timers, so it goes
 * on inside the modal loop that blocks the caller; the driver must therefore exist before that
 * loop starts.
 */
#include "setup_dialog_driver.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

SetupDialogDriver::SetupDialogDriver(Action act) : act_(std::move(act)) {
  // The timer is not tied to any object, so the callback checks a weak pointer to alive_, which
  // expires with the driver, before it touches this.
  QTimer::singleShot(0, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) Poll();
  });
}

SetupDialogDriver::~SetupDialogDriver() = default;

void SetupDialogDriver::Poll() {
  if (done_) return;
  QPointer<TComSetupFrm> dialog = qobject_cast<TComSetupFrm*>(QApplication::activeModalWidget());
  if (!dialog || !dialog->isVisible()) {
    // Give up after about five seconds; the modal loop never started then.
    if (++attempts_ < 500)
      QTimer::singleShot(10, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) Poll();
      });
    return;
  }
  done_ = true;
  sawDialog_ = true;
  act_(*dialog);
  // The QPointer reads null if the action destroyed the dialog.
  if (dialog && dialog->isVisible()) {
    leftOpen_ = true;
    dialog->reject();
  }
}

QComboBox* List(TComSetupFrm& dialog, const char* name) {
  return dialog.findChild<QComboBox*>(name);
}
QPushButton* Button(TComSetupFrm& dialog, const char* name) {
  return dialog.findChild<QPushButton*>(name);
}

QStringList Entries(QComboBox* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  return texts;
}

void PickByKeyboard(QComboBox* list, const QString& text) {
  // MatchFixedString alone ignores case. A text not in the list gives -1 and leaves the selection
  // as it was.
  const int target = list->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (target < 0) return;
  list->setFocus();
  // From no selection the first Down selects the first entry.
  while (list->currentIndex() < target) QTest::keyClick(list, Qt::Key_Down);
  while (list->currentIndex() > target) QTest::keyClick(list, Qt::Key_Up);
}

bool AnySetupDialogAlive() {
  for (QWidget* w : QApplication::allWidgets())
    if (qobject_cast<TComSetupFrm*>(w)) return true;
  return false;
}
