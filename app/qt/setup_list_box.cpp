/*
 * Gives SetupListBox an accessible interface built on QAccessibleWidget, which takes the name from
 * the widget, and adds the combo box parts that this base lacks: value, expanded state and popup
 * action. The first list constructed registers the factory through which Qt obtains the interface.
 */
#include "app/qt/setup_list_box.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace {

class SetupListAccessible : public QAccessibleWidget {
 public:
  explicit SetupListAccessible(SetupListBox* list)
      : QAccessibleWidget(list, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return List()->currentText();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = List()->view() && List()->view()->isVisible();
    return state;
  }

  QStringList actionNames() const override {
    // Listed here and handled in doAction: the two must agree, or assistive technology is offered
    // an action that does nothing.
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == showMenuAction())
      List()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  SetupListBox* List() const { return static_cast<SetupListBox*>(widget()); }
};

QAccessibleInterface* SetupListAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(SetupListBox::staticMetaObject.className()) &&
      object->isWidgetType())
    return new SetupListAccessible(static_cast<SetupListBox*>(object));
  // Null tells Qt that this factory does not serve the class, so it looks further.
  return nullptr;
}

}  // namespace

SetupListBox::SetupListBox(QWidget* parent) : QComboBox(parent) {
  // Qt keeps its factories for the whole process; the first list registers this one, once.
  static const bool factoryInstalled =
      (QAccessible::installFactory(SetupListAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);
}
