/*
 * Draws a round lamp and tells assistive technology whether it is lit. setLit() drives both: it
 * stores the state, asks for a repaint and sends accessibility events. A reader that reacts to
 * them asks LampAccessible, which reads lit() back from the widget, so picture and spoken state
 * share one flag. The first lamp constructed installs the factory that makes LampAccessible
 * objects.
 */
#include "app/lamp.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace tarvik::shell {

namespace {

// A lamp to assistive technology: an indicator whose checked state and value are whether it
// is lit.
class LampAccessible : public QAccessibleWidget {
  public:
    explicit LampAccessible(LampWidget* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<const LampWidget*>(widget())->lit();
        return s;
    }
    // The name is the lamp's label, the value whether it is lit; the description says both
    // ("Primanje podataka: upaljena") for readers that read no value of an indicator.
    QString text(QAccessible::Text t) const override {
        const QString value = static_cast<const LampWidget*>(widget())->lit()
                                  ? QStringLiteral("upaljena")
                                  : QStringLiteral("ugasena");
        switch (t) {
            case QAccessible::Value:
                return value;
            case QAccessible::Description:
                return widget()->accessibleName() + QStringLiteral(": ") + value;
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* lampAccessible(const QString& className, QObject* object) {
    // The class name is matched as text, namespace included. If LampWidget is renamed or moved,
    // this line must follow, or the lamp falls back to Qt's general widget interface.
    if (className == QLatin1String("tarvik::shell::LampWidget") && object->isWidgetType()) {
        return new LampAccessible(static_cast<LampWidget*>(object));
    }
    return nullptr;
}

}  // namespace

LampWidget::LampWidget(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(lampAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::NoFocus);
}

void LampWidget::setLit(bool on) {
    if (lit_ != on) {
        // Set before the events go out, because a listener may ask for the new state while it
        // handles them.
        lit_ = on;
        update();
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent stateEvent(this, changed);
        QAccessible::updateAccessibility(&stateEvent);
        QAccessibleValueChangeEvent valueEvent(this, lit_);
        QAccessible::updateAccessibility(&valueEvent);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel stays free at each edge for the outline: a 16 by 16 lamp gets a circle 14 wide,
    // starting at 1, 1.
    const int side = qMin(width(), height()) - 2;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor face = lit_ ? color_.lighter(130) : color_.darker(300);
    // The highlight sits up and left of the centre, by 2.8 pixels for a side of 14.
    QRadialGradient shine(circle.center() - QPointF(side / 5.0, side / 5.0), side / 1.5);
    shine.setColorAt(0, lit_ ? QColor(Qt::white) : face.lighter(160));
    shine.setColorAt(1, face);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(shine);
    painter.drawEllipse(circle);
}

}  // namespace tarvik::shell
