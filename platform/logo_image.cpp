#include "platform/logo_image.h"

#include <algorithm>

namespace tarvik {

using namespace LogoDots;

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

// The colour a pixel shows on white paper: a transparent pixel lets the white through.
QRgb overWhite(QRgb colour) {
    const int alpha = qAlpha(colour);
    if (alpha == 255) {
        return colour;
    }
    const auto blend = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
    return qRgb(blend(qRed(colour)), blend(qGreen(colour)), blend(qBlue(colour)));
}

}  // namespace

LogoBitmap logoDots(const QImage& picture) {
    LogoBitmap dots;
    const int w = std::min(Width, picture.width());
    const int h = std::min(Height, picture.height());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            dots.setDot(x, y, isLogoDot(overWhite(picture.pixel(x, y))));
        }
    }
    return dots;
}

QImage logoImage(const LogoBitmap& dots) {
    QImage image(Width, Height, QImage::Format_RGB32);
    // Row by row from the chunks' bytes, eight pixels a byte, leftmost in the highest bit.
    for (int n = 0; n < ChunkCount; ++n) {
        const LogoChunk chunk = dots.chunk(n);
        for (int r = 0; r < RowsPerChunk; ++r) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(n * RowsPerChunk + r));
            for (int j = 0; j < BytesPerRow; ++j) {
                const uint8_t byte = chunk[static_cast<size_t>(BytesPerRow * r + j)];
                for (int k = 0; k < 8; ++k) {
                    line[8 * j + k] = (byte & (0x80 >> k)) != 0 ? Black : White;
                }
            }
        }
    }
    return image;
}

}  // namespace tarvik
