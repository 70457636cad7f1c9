/*
 * Turns a wanted colour into one that stands out enough from its background. The contrast of the
 * two is computed from their luminances. If it falls short, the lightness moves in small steps
 * towards black or white, with hue and saturation kept, until the ratio is met.
 */
#include "app/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace tarvik::shell {

namespace {

double channel(double c) {
    // Undoes the sRGB gamma, as luminance must be summed from linear light.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

}  // namespace

// Argument order doesn't matter; results run from 1 for equal luminance to 1.05 / 0.05 = 21 for
// black on white.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, double minimumRatio) {
    if (contrastRatio(wanted, background) >= minimumRatio) {
        return wanted;
    }
    // Black reads best on a background brighter than this, white on a darker one.
    const bool darken =
        contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    const QColor hsl = wanted.toHsl();
    const double hue = hsl.hslHueF();
    const double saturation = hsl.hslSaturationF();
    double lightness = hsl.lightnessF();
    const double step = darken ? -0.01 : 0.01;
    QColor candidate = wanted;
    // A hundred steps of 0.01 span the whole lightness range, even when the colour must first
    // cross the background's own luminance.
    for (int i = 0; i < 100; ++i) {
        lightness = std::clamp(lightness + step, 0.0, 1.0);
        candidate = QColor::fromHslF(static_cast<float>(hue), static_cast<float>(saturation),
                                     static_cast<float>(lightness));
        if (contrastRatio(candidate, background) >= minimumRatio) {
            return candidate;
        }
    }
    // Reached when even the better extreme misses minimumRatio, which takes a ratio above about
    // 4.58, the square root of 21.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace tarvik::shell
