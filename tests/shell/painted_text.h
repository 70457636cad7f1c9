#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace tarvik::testing {

// One text as a widget painted it: which widget, where (in that widget's coordinates) and how
// many of its pixels the painter's clip or the widget's edge cut off.
struct PaintedText {
    const QWidget* widget = nullptr;
    QString text;
    // The start of the text's base line.
    QPointF origin;
    // The pixels the text covers, whole.
    QRectF ink;
    int cutPixels = 0;
};

// Paints `widget` and its children at the device pixel ratio `ratio`, as a screen of that ratio
// would show them, and returns every text drawn. Each text is drawn once more without a clip,
// with the same font at the same place and ratio, and every pixel it then covers outside the
// clip it was really painted with counts as cut.
std::vector<PaintedText> paintedTexts(QWidget& widget, qreal ratio);

}  // namespace tarvik::testing
