#include "app/lamp.h"

#include <QPainter>

namespace tarvik::shell {

LampWidget::LampWidget(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setFocusPolicy(Qt::NoFocus);
}

void LampWidget::setLit(bool on) {
    if (lit_ != on) {
        lit_ = on;
        update();
    }
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 2;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor face = lit_ ? color_.lighter(130) : color_.darker(300);
    QRadialGradient shine(circle.center() - QPointF(side / 5.0, side / 5.0), side / 1.5);
    shine.setColorAt(0, lit_ ? QColor(Qt::white) : face.lighter(160));
    shine.setColorAt(1, face);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(shine);
    painter.drawEllipse(circle);
}

}  // namespace tarvik::shell
