// The message boxes: the real ones as the program shows them, and the error display at both
// levels (the window's own handlers and the application's safety net).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "app/qt/qt_main_window.h"
#include "app/qt/message_boxes.h"
#include "app_test_support.h"
#include "pty_pair.h"
#include "app/qt/com_setup_frm.h"

namespace {

struct SeenBox {
  bool seen = false;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption, text;
  QStringList buttons;
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* parent = nullptr;
  // The format the box's text label draws with, after the box resolved "auto".
  Qt::TextFormat labelFormat = Qt::AutoText;
  bool labelRichText = false;
};

// Looks at the real box once it is up, then presses its one button.
void InspectAndDismissSoon(SeenBox& seen) {
  QTimer::singleShot(50, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.seen = true;
    seen.icon = box->icon();
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.modality = box->windowModality();
    seen.parent = box->parentWidget();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen.labelFormat = label->textFormat();
      seen.labelRichText =
          label->textFormat() == Qt::RichText ||
          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    }
    if (!box->buttons().isEmpty()) box->buttons().front()->click();
  });
}

TEST(RealBoxes, ErrorBoxHasStopIconOneOkAndIsModalToItsOwner) {
  QWidget owner;
  owner.show();
  QtMessageBoxes boxes;
  SeenBox seen;
  InspectAndDismissSoon(seen);
  boxes.ShowError(&owner, QStringLiteral("Send"), QStringLiteral("Port Not Open."));
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.caption, QStringLiteral("Send"));
  EXPECT_EQ(seen.text, QStringLiteral("Port Not Open."));
  EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(seen.parent, &owner);
  EXPECT_NE(seen.modality, Qt::NonModal);
}

TEST(RealBoxes, MessageBoxHasNoIconAndOneOk) {
  QtMessageBoxes boxes;
  SeenBox seen;
  InspectAndDismissSoon(seen);
  boxes.ShowMessage(nullptr, QStringLiteral("xfer"), QStringLiteral("Done."));
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.caption, QStringLiteral("xfer"));
  EXPECT_EQ(seen.text, QStringLiteral("Done."));
  EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
}

// A folder or a system message may look like markup; both boxes show it as written.
struct MarkupCase {
  const char* name;
  void (QtMessageBoxes::*show)(QWidget*, const QString&, const QString&);
};

void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }

class BoxText : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(BoxText, MarkupIsShownAsWritten) {
  QtMessageBoxes boxes;
  SeenBox seen;
  InspectAndDismissSoon(seen);
  const QString text =
      QStringLiteral("Unable to open com port (Error: /tmp/x<b>bold</b>y: No such file)");
  (boxes.*GetParam().show)(nullptr, QStringLiteral("Send"), text);
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.labelFormat, Qt::PlainText);
  EXPECT_FALSE(seen.labelRichText);
}

INSTANTIATE_TEST_SUITE_P(RealBoxes, BoxText,
                         ::testing::Values(MarkupCase{"ErrorBox", &QtMessageBoxes::ShowError},
                                           MarkupCase{"MessageBox", &QtMessageBoxes::ShowMessage}),
                         [](const ::testing::TestParamInfo<MarkupCase>& info) {
                           return std::string(info.param.name);
                         });

// An object whose event handler fails, as a handler outside the window's own might.
class Failing : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Something broke");
    return QObject::event(e);
  }
};

TEST(SafetyNet, ErrorOutsideWindowHandlersIsShownAndTheLoopGoesOn) {
  RecordingBoxes& boxes = AppBoxes();
  boxes.shown.clear();
  QtMainWindow main(TestApp().Title(), boxes, PlatformDeviceLayer(), NoPorts);
  TestApp().SetMainWindow(&main);
  Failing failing;
  bool after = false;
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  QMetaObject::invokeMethod(
      &failing, [&] { after = true; }, Qt::QueuedConnection);
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, ShownBox::Error);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Something broke."));
  EXPECT_EQ(boxes.shown[0].caption, QString::fromStdString(TestApp().Title()));
  EXPECT_EQ(boxes.shown[0].owner, &main);
  EXPECT_TRUE(after);
  TestApp().SetMainWindow(nullptr);
  boxes.shown.clear();
}

TEST(SafetyNet, TitleComesFromTheProgramFile) {
  // This test program's file is qt_boxes_test: nothing to cut, already lower case.
  EXPECT_EQ(TestApp().Title(), "qt_boxes_test");
}

TEST(WindowErrors, FailedOpenShowsErrorBoxModalToWindowAndWindowStaysUsable) {
  WorkingDirectory dir;
  dir.WriteFile("VESKA.BAS", "10 REM\r\n");
  RecordingBoxes boxes;
  QtMainWindow form("Send", boxes, PlatformDeviceLayer(), NoPorts);
  form.ComPort().SetPort("/nonexistent/veska-tty");
  form.show();
  QTest::mouseClick(&form.TransferButton(), Qt::LeftButton);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const ShownBox& box = boxes.shown[0];
  EXPECT_EQ(box.kind, ShownBox::Error);
  EXPECT_EQ(box.owner, &form);
  EXPECT_EQ(box.caption, QStringLiteral("Send"));
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Unable to open com port")))
      << box.text.toStdString();
  // Still usable (what the window does then is tested in tests/window): the buttons still
  // reach it.
  QTest::mouseClick(&form.TransferButton(), Qt::LeftButton);
  EXPECT_EQ(boxes.shown.size(), 2u);
  QTest::mouseClick(&form.CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

// Acts on each settings dialog that comes up while it lives; counts them.
class SetupDialogHand {
 public:
  explicit SetupDialogHand(std::function<void(TComSetupFrm&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<TComSetupFrm*>(QApplication::activeModalWidget())) {
        if (!dialog->isVisible()) return;
        ++count;
        act_(*dialog);
        if (dialog->isVisible()) dialog->reject();  // never left hanging
      }
    });
    timer_.start(20);
  }
  int count = 0;

 private:
  std::function<void(TComSetupFrm&)> act_;
  QTimer timer_;
};

// "OK" in the settings dialog re-opens a port left open under a name that cannot be opened: the
// open error reaches the window's error box, the port is closed, and Config works again.
TEST(WindowErrors, ConfigWhoseOkFailsShowsTheErrorBoxAndTheDialogOpensAgain) {
  WorkingDirectory dir;
  dir.WriteFile("VESKA.BAS", "10 REM\r\n");
  PtyPair device;
  RecordingBoxes boxes;
  QtMainWindow form("Send", boxes, PlatformDeviceLayer(), NoPorts);
  form.ComPort().SetPort(device.SlavePath());
  form.show();
  form.ComPort().Open();  // as a failed transfer leaves it
  ASSERT_TRUE(form.ConnectionLamp().Lit());
  bool portListed = false;
  {
    // The pseudo-terminal is not among the system's ports: the Port list shows no selection,
    // so "OK" writes the empty name, which cannot be opened.
    SetupDialogHand hand([&](TComSetupFrm& d) {
      portListed = d.findChild<QComboBox*>("PortList")->currentIndex() >= 0;
      if (!portListed) QTest::mouseClick(d.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    QTest::mouseClick(&form.ConfigButton(), Qt::LeftButton);
    ASSERT_EQ(hand.count, 1);
  }
  if (portListed) GTEST_SKIP() << "the system lists this pseudo-terminal";
  ASSERT_EQ(boxes.shown.size(), 1u);
  const ShownBox& box = boxes.shown[0];
  EXPECT_EQ(box.kind, ShownBox::Error);
  EXPECT_EQ(box.owner, &form);
  EXPECT_EQ(box.caption, QStringLiteral("Send"));
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Unable to open com port (Error: ")))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.endsWith(u')')) << box.text.toStdString();
  EXPECT_EQ(form.ComPort().Port(), "");
  EXPECT_TRUE(form.isVisible());

  SetupDialogHand again([](TComSetupFrm& d) { d.reject(); });
  QTest::mouseClick(&form.ConfigButton(), Qt::LeftButton);
  EXPECT_EQ(again.count, 1);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

}  // namespace
