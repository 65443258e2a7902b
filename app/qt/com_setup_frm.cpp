#include "app/qt/com_setup_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>

#include "app/qt/app_fonts.h"
#include "app/qt/setup_list_box.h"
#include "app/qt/x11_frame_extents.h"
#include "window/access_key.h"
#include "window/setup_dialog_keys.h"
#include "window/setup_dialog_layout.h"

namespace layout = setup_dialog_layout;

namespace {

QRect ToQRect(const LayoutRect& r) { return QRect(r.left, r.top, r.width, r.height); }

// The widgets' names, by list: tests and screenshots find the lists by them.
const char* ListName(SetupList list) {
  switch (list) {
    case SetupList::Port:
      return "PortList";
    case SetupList::BaudRate:
      return "BaudRateList";
    case SetupList::DataBits:
      return "DataBitsList";
    case SetupList::StopBits:
      return "StopBitsList";
    case SetupList::Parity:
      return "ParityList";
    case SetupList::FlowControl:
      return "FlowControlList";
  }
  return "";
}

}  // namespace

TComSetupFrm::TComSetupFrm(SetupForm& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      form_(form) {
  setObjectName("ComSetupFrm");
  setWindowTitle(QString::fromUtf8(layout::kTitle));
  QFont font(DialogFontFace(devicePixelRatioF()));
  font.setPixelSize(layout::kFontPixelHeight);
  setFont(font);
  setFixedSize(layout::kClientSize.width, layout::kClientSize.height);

  auto* group = new QGroupBox(QString::fromUtf8(layout::kGroupCaption), this);
  group->setObjectName("SettingsGroup");
  group->setGeometry(ToQRect(layout::kGroupBox));
  // The caption's blanks are there for the frame's look; a screen reader would read them out.
  group->setAccessibleName(QString::fromUtf8(layout::kGroupCaption).trimmed());

  // Created in the tab order: Port, Baud rate, Data bits, Stop bits, Parity, Flow control.
  QWidget* previous = nullptr;
  QComboBox* first = nullptr;
  for (const layout::ListRow& row : layout::kRows) {
    QComboBox* list = AddList(group, row.list, ListName(row.list), row.caption);
    if (previous) QWidget::setTabOrder(previous, list);
    if (!first) first = list;
    previous = list;
  }

  auto* ok = ok_ = new QPushButton(QString::fromUtf8(layout::kOkText), this);
  ok->setObjectName("OkButton");
  ok->setGeometry(ToQRect(layout::kOkButton));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8(layout::kCancelText), this);
  cancel->setObjectName("CancelButton");
  // Enter is decided in keyPressEvent; Space presses a focused button, as on any button.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  cancel->setGeometry(ToQRect(layout::kCancelButton));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QWidget::setTabOrder(previous, ok);
  QWidget::setTabOrder(ok, cancel);

  first->setFocus();
}

QComboBox* TComSetupFrm::AddList(QWidget* group, SetupList which, const char* name,
                                 const char* caption) {
  const layout::ListRow& row = layout::kRows[static_cast<std::size_t>(which)];
  auto* list = new SetupListBox(group);
  list->setObjectName(name);
  list->setEditable(false);  // pick only: no value of the user's own
  for (const std::string& entry : form_.Entries(which))
    list->addItem(QString::fromStdString(entry));
  list->setGeometry(ToQRect(row.box));
  const std::optional<std::size_t> selected = form_.Selected(which);
  list->setCurrentIndex(selected ? static_cast<int>(*selected) : -1);
  // Picks change only the pending values; the port object sees them after "OK".
  connect(list, &QComboBox::currentIndexChanged, this, [this, which](int index) {
    if (index >= 0) form_.Pick(which, static_cast<std::size_t>(index));
  });

  // Named after its label: on this platform Qt names a drop-down list by its value otherwise
  // ("9600 combo box").
  list->setAccessibleName(QString::fromUtf8(caption));

  // Alt and the label's key focus the list, as the label is its buddy.
  auto* label = new QLabel(QString::fromStdString(WithAccessKey(caption, row.accessKey)), group);
  label->setObjectName(QString::fromLatin1(name) + "Label");
  label->move(row.label.left, row.label.top);
  label->adjustSize();  // labels take the size of their text
  label->setBuddy(list);
  return list;
}

void TComSetupFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Here the window system knows the frame, which belongs to the centring.
  if (!event->spontaneous()) CentreOnScreen();
}

void TComSetupFrm::CentreOnScreen() {
  const QScreen* screen =
      parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  // Asked of the window manager; failing that, it is likely to frame the dialog as it framed the
  // main window.
  const QMargins expected = FrameExtentsBeforeMapping(*this).value_or(
      parentWidget() ? FrameMargins(*parentWidget()->window()) : QMargins());
  if (screen) centring_.Centre(*this, *screen, expected);
}

void TComSetupFrm::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  centring_.FrameMayHaveChanged(*this);
}

void TComSetupFrm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  centring_.FrameMayHaveChanged(*this);
}

void TComSetupFrm::keyPressEvent(QKeyEvent* event) {
  // No key is bound to "Cancel": Escape leaves the dialog open. (A dropped-down list still
  // closes on Escape; its popup takes the key before the dialog sees it.)
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain =
      event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (enter && plain) {
    // A dropped-down list takes Enter in its popup and never passes it here.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    switch (WhatEnterDoes(QApplication::activePopupWidget() != nullptr, focused != nullptr)) {
      case EnterAction::CloseList:
        break;
      case EnterAction::PressFocusedButton:
        focused->click();
        break;
      case EnterAction::PressDefaultButton:
        ok_->click();
        break;
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool QtSetupDialog::RunSetupDialog(SetupForm& form) {
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : owner_;
  // Owned here; the guard also copes with the owner window deleting it during the modal loop.
  const QPointer<TComSetupFrm> dialog = new TComSetupFrm(form, owner);
  const struct Destroy {
    const QPointer<TComSetupFrm>& dialog;
    ~Destroy() { delete dialog.data(); }
  } destroy{dialog};
  return dialog->exec() == QDialog::Accepted && dialog;
}
