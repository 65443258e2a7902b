#include "app/qt/message_boxes.h"

#include <QMessageBox>

namespace {

void Show(QMessageBox::Icon icon, QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::NoButton, owner);
  // The text carries paths and system messages, which may hold anything: shown as written, never
  // read as markup.
  box.setTextFormat(Qt::PlainText);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void QtMessageBoxes::ShowError(QWidget* owner, const QString& caption, const QString& text) {
  Show(QMessageBox::Critical, owner, caption, text);
}

void QtMessageBoxes::ShowMessage(QWidget* owner, const QString& caption, const QString& text) {
  Show(QMessageBox::NoIcon, owner, caption, text);
}
