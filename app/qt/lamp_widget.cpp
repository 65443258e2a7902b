#include "app/qt/lamp_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

#include "app/qt/lamp_picture.h"
#include "window/lamp_text.h"
#include "window/layout.h"

namespace {

constexpr int kRingWidth = 2;

// A lamp as a read-only check box: checked while lit. Screen readers then read its name with
// "checked"/"not checked" and announce the change, where a plain widget is an unnamed filler.
class LampAccessible : public QAccessibleWidget {
 public:
  explicit LampAccessible(LampWidget* lamp) : QAccessibleWidget(lamp, QAccessible::CheckBox) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Lamp()->Lit();
    state.readOnly = true;
    state.focusable = false;
    return state;
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value || kind == QAccessible::Description)
      return QString::fromUtf8(LampStateText(Lamp()->Lit()));
    return QAccessibleWidget::text(kind);
  }

 private:
  LampWidget* Lamp() const { return static_cast<LampWidget*>(widget()); }
};

QAccessibleInterface* LampAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(LampWidget::staticMetaObject.className()) &&
      object->isWidgetType())
    return new LampAccessible(static_cast<LampWidget*>(object));
  return nullptr;
}

}  // namespace

LampWidget::LampWidget(QWidget* parent)
    : QWidget(parent),
      litPicture_(LoadLampPicture(QStringLiteral("LEDREDON"))),
      unlitPicture_(LoadLampPicture(QStringLiteral("LEDREDOFF"))) {
  // Qt keeps its factories for the whole process; the first lamp registers this one, once.
  static const bool factoryInstalled = (QAccessible::installFactory(LampAccessibleFactory), true);
  Q_UNUSED(factoryInstalled);
  setFocusPolicy(Qt::NoFocus);
}

void LampWidget::Show(const TComLed* lamp) {
  lamp_ = lamp;
  announcedLit_ = shownLit_ = Lit();
  if (lamp_) setAccessibleName(QString::fromUtf8(LampName(lamp_->Signal())));
}

void LampWidget::Repaint() {
  update();
  if (Lit() != shownLit_) {
    shownLit_ = Lit();
    pace_.Changed();
  }
  emit Changed(Lit());
}

void LampWidget::AnnounceIfChanged() {
  // A blink that ended where it began is no news.
  if (Lit() == announcedLit_) return;
  announcedLit_ = Lit();
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  if (announcer_) {
    announcer_(event);
  } else {
    QAccessible::updateAccessibility(&event);
  }
}

void LampWidget::paintEvent(QPaintEvent*) {
  const QImage& picture = Lit() ? litPicture_ : unlitPicture_;
  QPainter painter(this);
  painter.drawImage(
      QPoint(CentredOffset(width(), picture.width()), CentredOffset(height(), picture.height())),
      picture);
  // The two reds differ by less than 3:1 and not at all to some eyes: a lit lamp is also ringed,
  // in the text colour, along the edge of its area, clear of the picture and its corners.
  if (Lit()) {
    painter.setPen(QPen(palette().color(QPalette::WindowText), kRingWidth));
    painter.setBrush(Qt::NoBrush);
    const double radius = std::min(width(), height()) / 2.0 - kRingWidth / 2.0;
    painter.drawEllipse(QRectF(rect()).center(), radius, radius);
  }
}
