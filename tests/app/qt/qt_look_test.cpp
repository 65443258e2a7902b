// What the window offers beyond its pixels: the lamps as assistive technology sees them (names,
// states, announced changes), the palette the fixed status colours stay readable on, and the
// settings dialog's face on a scaled screen. Also built as qt_look_scaled_test and run with
// QT_SCALE_FACTOR=2 (qt.scaled.*).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "counting_device_layer.h"
#include "app/qt/app_fonts.h"
#include "app/qt/com_setup_frm.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/readable_palette.h"
#include "app_test_support.h"
#include "window/setup_form.h"

#ifndef VESKA_SCREEN_SCALE
#define VESKA_SCREEN_SCALE 1  // the scaled run's build says 2
#endif

namespace {

// The announcements of the given lamps, taken where Qt would pass them to assistive technology
// (which it does only while a screen reader listens: never on the offscreen platform).
class Announcements {
 public:
  struct Announcement {
    QObject* object;
    QAccessible::Event type;
    QAccessible::State changed;
  };

  explicit Announcements(std::initializer_list<LampWidget*> lamps) {
    for (LampWidget* lamp : lamps)
      lamp->SetAnnouncer([this](QAccessibleEvent& event) {
        QAccessible::State changed;
        if (event.type() == QAccessible::StateChanged)
          changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
        seen_.push_back({event.object(), event.type(), changed});
      });
  }

  std::vector<Announcement> Of(QObject* object) const {
    std::vector<Announcement> found;
    for (const Announcement& a : seen_)
      if (a.object == object) found.push_back(a);
    return found;
  }

 private:
  std::vector<Announcement> seen_;
};

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Look : public ::testing::Test {
 protected:
  WorkingDirectory dir;
  RecordingBoxes boxes;
};

TEST_F(Look, LampsAreNamedCheckBoxesThatSayWhetherTheyAreLit) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  struct Case {
    const char* what;
    LampWidget* lamp;
    QString name;
    std::function<void(bool)> turn;
  };
  const Case cases[] = {
      {"connection lamp", &form.ConnectionLamp(), "Port open",
       [&](bool on) { form.Behaviour().ConnectionLamp().ConnectionChanged(on); }},
      {"transmit lamp", &form.TransmitLamp(), "Transmitting",
       [&](bool on) { form.Behaviour().TransmitLamp().TransmissionChanged(on); }},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* lamp = QAccessible::queryAccessibleInterface(c.lamp);
    ASSERT_NE(lamp, nullptr) << c.what;
    EXPECT_EQ(lamp->text(QAccessible::Name), c.name) << c.what;
    EXPECT_EQ(lamp->role(), QAccessible::CheckBox) << c.what;
    EXPECT_TRUE(lamp->state().checkable) << c.what;
    EXPECT_TRUE(lamp->state().readOnly) << c.what;
    EXPECT_FALSE(lamp->state().focusable) << c.what;
    for (bool on : {true, false}) {
      c.turn(on);
      EXPECT_EQ(lamp->state().checked, on) << c.what << " turned " << on;
      EXPECT_EQ(lamp->text(QAccessible::Value), on ? "On" : "Off") << c.what << " turned " << on;
    }
  }
  // The window lists both among its children, by name.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
  ASSERT_NE(window, nullptr);
  QStringList names;
  for (int i = 0; i < window->childCount(); ++i) names << window->child(i)->text(QAccessible::Name);
  EXPECT_TRUE(names.contains("Port open")) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains("Transmitting")) << names.join(", ").toStdString();
}

TEST_F(Look, EachLampChangeIsAnnouncedOnce) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  Announcements announced{&form.ConnectionLamp(), &form.TransmitLamp()};
  TComLed& transmit = form.Behaviour().TransmitLamp();
  transmit.TransmissionChanged(true);
  form.TransmitLamp().Repaint();  // a repaint without a change: nothing to announce
  transmit.TransmissionChanged(false);
  // Turned off at once after it lit: told once the lamp has settled.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return announced.Of(&form.TransmitLamp()).size() >= 2; }, 10000));
  const auto changes = announced.Of(&form.TransmitLamp());
  ASSERT_EQ(changes.size(), 2u);
  for (const auto& change : changes) {
    EXPECT_EQ(change.type, QAccessible::StateChanged);
    EXPECT_TRUE(change.changed.checked);
  }
  EXPECT_TRUE(announced.Of(&form.ConnectionLamp()).empty()) << "the other lamp did not change";
}

// A transfer blinks the transmit lamp at every write. A reader hears it light at the start and go
// out at the end, not each blink; the lamp's state itself is current all along.
TEST_F(Look, ABlinkingLampIsAnnouncedWhenItLightsAndWhenItHasSettled) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  Announcements announced{&form.TransmitLamp()};
  TComLed& transmit = form.Behaviour().TransmitLamp();
  QAccessibleInterface* lamp = QAccessible::queryAccessibleInterface(&form.TransmitLamp());
  ASSERT_NE(lamp, nullptr);
  for (int write = 0; write < 30; ++write) {
    transmit.TransmissionChanged(true);
    EXPECT_TRUE(lamp->state().checked);
    transmit.TransmissionChanged(false);
    EXPECT_FALSE(lamp->state().checked);
  }
  EXPECT_EQ(announced.Of(&form.TransmitLamp()).size(), 1u) << "the first lighting, at once";
  EXPECT_TRUE(QTest::qWaitFor([&] { return announced.Of(&form.TransmitLamp()).size() >= 2; },
                              3 * static_cast<int>(LampWidget::kSettleTime.count()) + 5000));
  QTest::qWait(static_cast<int>(LampWidget::kSettleTime.count()) + 200);
  EXPECT_EQ(announced.Of(&form.TransmitLamp()).size(), 2u) << "and going out, once settled";
}

// The status line counts a transfer's lines: a reader hears its text at most every interval,
// the latest text at the end of it; the text on screen is current all along.
TEST_F(Look, TheStatusLineIsAnnouncedAtMostOncePerInterval) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  QLabel& status = form.StatusLine();
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(&status);
  ASSERT_NE(line, nullptr);
  QStringList heard{line->text(QAccessible::Name)};
  for (int n = 1; n <= 30; ++n) {
    const std::string text = "Sending line " + std::to_string(n) + " of 30";
    form.SetStatus(text, kStatusNavy);
    EXPECT_EQ(status.text().toStdString(), text);
    if (line->text(QAccessible::Name) != heard.back()) heard << line->text(QAccessible::Name);
  }
  EXPECT_LE(heard.size(), 3) << heard.join(" | ").toStdString();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return line->text(QAccessible::Name) == QStringLiteral("Sending line 30 of 30"); },
      3 * static_cast<int>(QtMainWindow::kStatusAnnouncementInterval.count()) + 5000));
  EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral("Sending line 30 of 30"));
}

TEST(ReadablePalette, ADarkSystemPaletteGivesWayToTheLightOne) {
  const QPalette light = LightPalette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::ButtonText, Qt::white);
  QPalette warmLight = light;
  warmLight.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
  warmLight.setColor(QPalette::Button, QColor(0xf6, 0xf5, 0xf4));
  struct Case {
    const char* what;
    QPalette system;
    bool dark;
    QPalette expected;
  };
  const Case cases[] = {
      {"dark system palette", dark, true, light},
      {"the program's light palette", light, false, light},
      {"another light palette is kept", warmLight, false, warmLight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDarkPalette(c.system), c.dark) << c.what;
    const QPalette used = ReadablePalette(c.system, light);
    EXPECT_EQ(used.color(QPalette::Button), c.expected.color(QPalette::Button)) << c.what;
    // The status line's fixed colours on the window's button face: navy for normal text (4.5:1),
    // red at least 3:1 (bold; red on light grey cannot reach more).
    EXPECT_GE(Contrast(QColor(0, 0, 128), used.color(QPalette::Button)), 4.5) << c.what;
    EXPECT_GE(Contrast(QColor(255, 0, 0), used.color(QPalette::Button)), 3.0) << c.what;
  }
  EXPECT_LT(Contrast(QColor(0, 0, 128), dark.color(QPalette::Button)), 2.0)
      << "the fault this avoids";
}

TEST(ReadablePalette, TheProgramIsDrawnWithALightPalette) {
  EXPECT_FALSE(IsDarkPalette(QApplication::palette()));
}

TEST(DialogFont, ScalableFaceAboveScaleOne) {
  struct Case {
    const char* what;
    double ratio;
    QString face;
  };
  const Case cases[] = {
      {"unscaled", 1.0, "MS Sans Serif"},
      {"one and a half", 1.5, "Tahoma"},
      {"QT_SCALE_FACTOR=2", 2.0, "Tahoma"},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogFontFace(c.ratio), c.face) << c.what;
}

// Under QT_SCALE_FACTOR=2 (qt.scaled.*) the dialog draws with a face that has outlines; unscaled
// with its design face. The build says which screen this run must have, so a scale that never
// reached the program fails here rather than passing as the unscaled case.
TEST(DialogFont, TheDialogUsesTheFaceForItsScreen) {
  CountingDeviceLayer layer;
  TComPort port{layer};
  SetupForm setup(port, {"/dev/ttyS0"});
  TComSetupFrm dialog(setup);
  const double ratio = dialog.devicePixelRatioF();
  ASSERT_EQ(ratio, double{VESKA_SCREEN_SCALE}) << "the screen scale this run was started with";
  const QString family = QFontInfo(dialog.font()).family();
  EXPECT_EQ(family, DialogFontFace(ratio)) << "device-pixel ratio " << ratio;
  if (ratio > 1.0) {
    EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(family)) << family.toStdString();
  }
}

}  // namespace
