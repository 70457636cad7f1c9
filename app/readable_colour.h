#pragma once

#include <QColor>

namespace tarvik::shell {

// The contrast ratio of two colours, from 1 (same) to 21 (black on white), by the relative
// luminance of the WCAG.
double contrastRatio(const QColor& a, const QColor& b);

// `wanted` itself when it reads well enough on `background`; otherwise the colour of the same
// hue made darker (on a light background) or lighter (on a dark one) just until it does.
QColor readableOn(const QColor& wanted, const QColor& background, double minimumRatio = 4.5);

}  // namespace tarvik::shell
