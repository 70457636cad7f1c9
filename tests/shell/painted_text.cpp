/*
 * Renders a widget tree into a device that drops everything but text, and measures how much of
 * each text is cut off. paintedTexts makes a TextDevice, QWidget::render sends the paint calls to
 * its TextRecorder, and drawTextItem turns each text item into a PaintedText. The count comes from
 * cutOf, which redraws the text unclipped into an image and tests the inked pixels against the
 * visible region. Its results are cached in the recorder, so they last for one call of
 * paintedTexts.
 */
#include "tests/shell/painted_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTextItem>
#include <QWidget>
#include <cmath>

namespace tarvik::testing {
namespace {

// The text with its font, laid at its place, and the clip around it: what decides which of its
// pixels are cut. Texts repeated down a column give the same key.
struct Cut {
    // In the widget's coordinates when cutOf returns it, but relative to the whole part of the
    // text's origin while stored in cuts_.
    QRectF ink;
    // Counted in device pixels, so the same cut gives a higher number at a higher ratio.
    int pixels = 0;
};

// Claims all features so that QPainter passes its calls on instead of emulating them. The other
// drawing overrides are empty, so only text leaves a trace.
class TextRecorder : public QPaintEngine {
  public:
    explicit TextRecorder(qreal ratio) : QPaintEngine(AllFeatures), ratio_(ratio) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Nothing is tracked here because drawTextItem asks the painter itself for its transform and
    // clip.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        QPainter* p = painter();
        // During render() the painter still names the widget being painted as its device, although
        // the output goes to TextDevice. That is how a text finds its widget.
        const auto* widget = dynamic_cast<const QWidget*>(p->device());
        if (!widget || item.text().isEmpty()) {
            return;
        }
        // In the widget's coordinates; the widget's edge cuts as well.
        // The painter's own coordinates are the widget's, scaled by the ratio.
        const QTransform toWidget =
            p->combinedTransform() * QTransform::fromScale(1 / ratio_, 1 / ratio_);
        QRegion visible(widget->rect());
        // Without clipping, clipRegion() is empty, and intersecting with it would count the whole
        // text as cut.
        if (p->hasClipping()) {
            visible &= toWidget.map(p->clipRegion());
        }
        PaintedText text;
        text.widget = widget;
        text.text = item.text();
        text.origin = toWidget.map(at);
        const Cut cut = cutOf(item.text(), item.font(), at, toWidget, visible);
        text.ink = cut.ink;
        text.cutPixels = cut.pixels;
        texts.push_back(text);
    }

    std::vector<PaintedText> texts;

  private:
    // Looks the text up under a key that is independent of its whole-unit position, and on a miss
    // redraws it and counts pixels. The result is in the coordinates of the widget being painted.
    Cut cutOf(const QString& text, const QFont& font, QPointF at, const QTransform& toWidget,
              const QRegion& visible) {
        const QPointF origin = toWidget.map(at);
        // Floor keeps the remaining fraction between 0 and 1 for negative origins too: -0.25 gives
        // -1 and 0.75, where a cast would give 0 and -0.25.
        const QPoint whole(static_cast<int>(std::floor(origin.x())),
                           static_cast<int>(std::floor(origin.y())));
        // The fraction of the origin stays in the key because it changes which pixels the glyphs
        // cover. The ratio can be left out, being fixed for the recorder.
        QString key = text + QChar(0) + font.key() + QChar(0) +
                      QString::number(font.hintingPreference()) + QChar(0) +
                      QString::number(origin.x() - whole.x()) + u',' +
                      QString::number(origin.y() - whole.y());
        // The clip is taken relative to the text. A text at y 30 clipped from 20 to 39 and one at
        // y 50 clipped from 40 to 59 both start at -10, so they share an entry.
        for (const QRect& r : visible.translated(-whole)) {
            key +=
                QStringLiteral("|%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        const auto known = cuts_.constFind(key);
        if (known != cuts_.constEnd()) {
            return {known->ink.translated(whole), known->pixels};
        }

        // The text drawn again, unclipped, on the same pixel grid: device pixels lie on whole
        // multiples of 1 / ratio from the widget's corner.
        const QRectF bounds =
            toWidget.mapRect(QFontMetricsF(font).boundingRect(text).translated(at));
        // Four units of margin catch ink that leaves the font's bounding rectangle. The corner is
        // rounded down to the device grid: at ratio 1.5 a left bound of 5 gives 1 * 1.5 = 1.5,
        // then 1, so the area starts at 1 / 1.5.
        const QRectF area(QPointF(std::floor((bounds.left() - 4) * ratio_) / ratio_,
                                  std::floor((bounds.top() - 4) * ratio_) / ratio_),
                          bounds.size() + QSizeF(8, 8));
        QImage image(QSize(static_cast<int>(std::ceil(area.width() * ratio_)),
                           static_cast<int>(std::ceil(area.height() * ratio_))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio_);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // Maps to the widget first and then moves the area's corner to the image's corner. The
            // image's own ratio does the scaling.
            p.setTransform(toWidget * QTransform::fromTranslate(-area.left(), -area.top()));
            p.setFont(font);
            // An opaque pen makes the alpha show coverage alone, whatever colour the text was
            // really painted in.
            p.setPen(Qt::black);
            p.drawText(at, text);
        }
        QRegion deviceVisible = QTransform::fromScale(ratio_, ratio_).map(visible);
        // The products are whole numbers but for floating point error, so they are rounded: a cast
        // would turn 6.9999 into 6.
        const QPoint corner(static_cast<int>(std::lround(area.left() * ratio_)),
                            static_cast<int>(std::lround(area.top() * ratio_)));
        Cut cut;
        QRect inked;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Even the faintest antialiased edge pixel counts as ink.
                if (qAlpha(line[x]) == 0) {
                    continue;
                }
                const QPoint device = corner + QPoint(x, y);
                inked |= QRect(device, QSize(1, 1));
                if (!deviceVisible.contains(device)) {
                    ++cut.pixels;
                }
            }
        }
        // Back from device pixels to widget units. A text without ink, such as spaces, leaves an
        // empty rectangle and no cut pixels.
        cut.ink = QRectF(QPointF(inked.topLeft()) / ratio_, QSizeF(inked.size()) / ratio_);
        cuts_.insert(key, {cut.ink.translated(-whole), cut.pixels});
        return cut;
    }

    qreal ratio_;
    QHash<QString, Cut> cuts_;
};

// A paint device that keeps no pixels, only the texts painted on it.
class TextDevice : public QPaintDevice {
  public:
    TextDevice(const QWidget& widget, qreal ratio)
        : size_(widget.size()),
          dpiX_(widget.logicalDpiX()),
          dpiY_(widget.logicalDpiY()),
          ratio_(ratio),
          engine_(ratio) {}

    // The engine is mutable because this function is const, yet the painter needs an engine that
    // can record.
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<PaintedText> texts() const { return engine_.texts; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return static_cast<int>(size_.width() * ratio_);
            case PdmHeight:
                return static_cast<int>(size_.height() * ratio_);
            case PdmWidthMM:
                // Millimetres from 25.4 per inch in whole numbers: 960 units at 96 dpi give 960 *
                // 254 / 96 / 10 = 254.
                return static_cast<int>(size_.width() * 254 / dpiX_ / 10);
            case PdmHeightMM:
                return static_cast<int>(size_.height() * 254 / dpiY_ / 10);
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmPhysicalDpiX:
                return dpiX_;
            case PdmDpiY:
            case PdmPhysicalDpiY:
                return dpiY_;
            case PdmDevicePixelRatio:
                // This metric holds only whole ratios, so 1.5 becomes 1. The scaled metric below
                // carries the fraction as a fixed-point number.
                return static_cast<int>(ratio_);
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(ratio_ * devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QSize size_;
    int dpiX_;
    int dpiY_;
    qreal ratio_;
    mutable TextRecorder engine_;
};

}  // namespace

// The result holds plain pointers to the widgets, so it must not be used after they are destroyed.
std::vector<PaintedText> paintedTexts(QWidget& widget, qreal ratio) {
    TextDevice device(widget, ratio);
    // The empty region means the whole widget. With DrawChildren alone, the window background is
    // not painted.
    widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return device.texts();
}

}  // namespace tarvik::testing
