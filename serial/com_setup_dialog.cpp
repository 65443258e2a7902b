#include "serial/com_setup_dialog.h"

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "serial/port_list.h"

namespace {

constexpr int kClientWidth = 231;
constexpr int kClientHeight = 216;
constexpr int kListLeft = 80;
constexpr int kListWidth = 129;
constexpr int kListHeight = 21;
constexpr int kLabelLeft = 8;
// A label sits 8 pixels below the top of its list.
constexpr int kLabelDrop = 8;

QStringList ToQStrings(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& t : texts) list << QString::fromStdString(t);
  return list;
}

template <class E>
void BindPick(QComboBox* list, E& pending) {
  QObject::connect(list, &QComboBox::currentIndexChanged, list, [&pending](int index) {
    if (index >= 0) pending = AllValues<E>()[static_cast<std::size_t>(index)];
  });
}

}  // namespace

TComSetupFrm::TComSetupFrm(const TComPort& port, const PortListSource& listPorts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      portEntries_(listPorts()) {
  setObjectName("ComSetupFrm");
  setWindowTitle("Setup");
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  auto* group = new QGroupBox(" Settings ", this);
  group->setObjectName("SettingsGroup");
  group->setGeometry(8, 8, 217, 169);

  // Created in the tab order: Port, Baud rate, Data bits, Stop bits, Parity, Flow control.
  QComboBox* portList = AddList(group, "PortList", "Port", 16, portEntries_);
  QComboBox* baudList = AddList(group, "BaudRateList", "Baud rate", 40, ChoiceTexts<TBaudRate>());
  QComboBox* dataList = AddList(group, "DataBitsList", "Data bits", 64, ChoiceTexts<TDataBits>());
  QComboBox* stopList = AddList(group, "StopBitsList", "Stop bits", 88, ChoiceTexts<TStopBits>());
  QComboBox* parityList = AddList(group, "ParityList", "Parity", 112, ChoiceTexts<TParityBits>());
  QComboBox* flowList = AddList(group, "FlowControlList", "Flow control", 136, ChoiceTexts<TFlowControl>());

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OkButton");
  ok->setGeometry(70, 184, 75, 25);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelButton");
  // Enter is "OK" wherever the focus is, Cancel included; Space still presses a focused button.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  cancel->setGeometry(150, 184, 75, 25);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  QWidget::setTabOrder(portList, baudList);
  QWidget::setTabOrder(baudList, dataList);
  QWidget::setTabOrder(dataList, stopList);
  QWidget::setTabOrder(stopList, parityList);
  QWidget::setTabOrder(parityList, flowList);
  QWidget::setTabOrder(flowList, ok);
  QWidget::setTabOrder(ok, cancel);

  const SetupPreselection pre = PreselectSetup(portEntries_, port);
  portList->setCurrentIndex(pre.port ? static_cast<int>(*pre.port) : -1);
  baudList->setCurrentIndex(static_cast<int>(pre.baudRate));
  dataList->setCurrentIndex(static_cast<int>(pre.dataBits));
  stopList->setCurrentIndex(static_cast<int>(pre.stopBits));
  parityList->setCurrentIndex(static_cast<int>(pre.parity));
  flowList->setCurrentIndex(static_cast<int>(pre.flowControl));
  choices_ = pre.choices;

  // Picks change only the pending values; the port object sees them after "OK".
  connect(portList, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) choices_.port = portEntries_[static_cast<std::size_t>(index)];
  });
  BindPick(baudList, choices_.baudRate);
  BindPick(dataList, choices_.dataBits);
  BindPick(stopList, choices_.stopBits);
  BindPick(parityList, choices_.parity);
  BindPick(flowList, choices_.flowControl);

  portList->setFocus();
}

void TComSetupFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Here the window system knows the frame, which belongs to the centring.
  if (!event->spontaneous()) CentreOnScreen();
}

QComboBox* TComSetupFrm::AddList(QWidget* group, const char* name, const char* caption, int top,
                                 const std::vector<std::string>& entries) {
  auto* list = new QComboBox(group);
  list->setObjectName(name);
  list->setEditable(false);  // pick only: no value of the user's own
  list->addItems(ToQStrings(entries));
  list->setGeometry(kListLeft, top, kListWidth, kListHeight);

  auto* label = new QLabel(caption, group);
  label->setObjectName(QString(name) + "Label");
  label->move(kLabelLeft, top + kLabelDrop);
  label->adjustSize();  // labels take the size of their text
  label->setBuddy(list);
  return list;
}

void TComSetupFrm::CentreOnScreen() {
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void TComSetupFrm::keyPressEvent(QKeyEvent* event) {
  // No key is bound to "Cancel": Escape leaves the dialog open. (A dropped-down list still
  // closes on Escape; its popup takes the key before the dialog sees it.)
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ShowSetupDialog(TComPort& port, const PortListSource& listPorts) {
  std::optional<SetupChoices> chosen;
  {
    // Owned here; the guard also copes with the owner window deleting it during the modal loop.
    const QPointer<TComSetupFrm> form = new TComSetupFrm(port, listPorts, QApplication::activeWindow());
    const struct Destroy {
      const QPointer<TComSetupFrm>& form;
      ~Destroy() { delete form.data(); }
    } destroy{form};
    if (form->exec() == QDialog::Accepted && form) chosen = form->Choices();
  }
  // The dialog is gone before anything is written, so an error box raised by the writing never
  // appears over it.
  if (chosen) ApplySetupChoices(port, *chosen);
}

void TComPort::ShowSetupDialog() { ::ShowSetupDialog(*this, [] { return ListSerialPorts(); }); }
