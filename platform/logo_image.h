#pragma once

#include <QImage>
#include <QRgb>

#include "window/logo_bitmap.h"

namespace tarvik {

// Only pure white (red, green and blue all 255) is a blank dot; every other colour prints.
constexpr bool isLogoDot(QRgb colour) {
    return !(qRed(colour) == 255 && qGreen(colour) == 255 && qBlue(colour) == 255);
}

// The dots of any picture: the picture's top-left corner is the logo's, pixels the picture does
// not have are blank, and transparent pixels are seen over white paper.
LogoBitmap logoDots(const QImage& picture);

// The logo as a 256 x 128 picture: black where the printer prints, white elsewhere.
QImage logoImage(const LogoBitmap& dots);

}  // namespace tarvik
