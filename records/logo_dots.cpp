#include "records/logo_dots.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "files/regular_file.h"

namespace tarvik {

using namespace LogoDots;

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;

bool validChunk(int chunk) {
    return chunk >= 0 && chunk < ChunkCount;
}

// The colour a pixel shows on white paper: a transparent pixel lets the white through.
QRgb overWhite(QRgb colour) {
    const int alpha = qAlpha(colour);
    if (alpha == 255) {
        return colour;
    }
    const auto blend = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
    return qRgb(blend(qRed(colour)), blend(qGreen(colour)), blend(qBlue(colour)));
}

bool tooLarge(QSize size) {
    return size.width() > LogoPictureMaxSide || size.height() > LogoPictureMaxSide;
}

double distance(int x, int y, int cx, int cy) {
    return std::hypot(x - cx, y - cy);
}

// The start-up ticket: an outline with a notch on either side, a perforation, a few print bars
// and a round stamp.
bool startupDot(int x, int y) {
    const bool inTicket = x >= 10 && x <= 245 && y >= 10 && y <= 117;
    const bool inside = x >= 13 && x <= 242 && y >= 13 && y <= 114;
    const double left = distance(x, y, 10, 64);
    const double right = distance(x, y, 245, 64);
    const bool notch = left < 14 || right < 14;
    const bool notchEdge = inTicket && ((left >= 14 && left < 17) || (right >= 14 && right < 17));
    if (!inTicket || notch) {
        return false;
    }
    if (!inside || notchEdge) {
        return true;
    }
    if (x >= 182 && x <= 183 && y >= 18 && y <= 109 && ((y - 18) / 6) % 2 == 0) {
        return true;
    }
    struct Bar {
        int top, bottom, right;
    };
    for (const Bar bar : {Bar{30, 45, 160}, Bar{58, 63, 150}, Bar{74, 79, 130}, Bar{90, 95, 110}}) {
        if (y >= bar.top && y <= bar.bottom && x >= 36 && x <= bar.right) {
            return true;
        }
    }
    const double stamp = distance(x, y, 212, 64);
    return (stamp >= 10 && stamp < 13) || stamp < 5;
}

}  // namespace

LogoChunk packLogoChunk(const QImage& picture, int chunk) {
    LogoChunk bytes{};
    if (!validChunk(chunk)) {
        return bytes;
    }
    for (int r = 0; r < RowsPerChunk; ++r) {
        const int y = RowsPerChunk * chunk + r;
        for (int j = 0; j < BytesPerRow; ++j) {
            uint8_t byte = 0;
            for (int k = 0; k < 8; ++k) {
                const int x = 8 * j + k;
                if (picture.valid(x, y) && isLogoDot(picture.pixel(x, y))) {
                    byte = static_cast<uint8_t>(byte | (0x80 >> k));
                }
            }
            bytes[static_cast<size_t>(BytesPerRow * r + j)] = byte;
        }
    }
    return bytes;
}

void paintLogoChunk(QImage& picture, int chunk,
                    std::span<const uint8_t, LogoDots::ChunkBytes> dots) {
    if (!validChunk(chunk)) {
        return;
    }
    for (int r = 0; r < RowsPerChunk; ++r) {
        const int y = RowsPerChunk * chunk + r;
        for (int j = 0; j < BytesPerRow; ++j) {
            const uint8_t byte = dots[static_cast<size_t>(BytesPerRow * r + j)];
            for (int k = 0; k < 8; ++k) {
                const int x = 8 * j + k;
                if (picture.valid(x, y)) {
                    picture.setPixel(x, y, (byte & (0x80 >> k)) != 0 ? Black : White);
                }
            }
        }
    }
}

QImage logoDotImage(const QImage& picture) {
    QImage dots(Width, Height, QImage::Format_RGB32);
    dots.fill(White);
    const int w = std::min(Width, picture.width());
    const int h = std::min(Height, picture.height());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (isLogoDot(overWhite(picture.pixel(x, y)))) {
                dots.setPixel(x, y, Black);
            }
        }
    }
    return dots;
}

QImage startupLogoImage() {
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            image.setPixel(x, y, startupDot(x, y) ? Black : White);
        }
    }
    return image;
}

LogoPictureFile openLogoPicture(const QString& path) {
    LogoPictureFile result;
    const QString name = QFileInfo(path).fileName();
    const auto unreadable = [&name](const QString& reason) {
        return QStringLiteral("Slika iz fajla \"%1\" ne moze da se procita: %2").arg(name, reason);
    };
    const auto oversized = [&name](QSize size) {
        return QStringLiteral(
                   "Slika iz fajla \"%1\" je prevelika: %2 x %3 tacaka (najvise %4 x %4).")
            .arg(name)
            .arg(size.width())
            .arg(size.height())
            .arg(LogoPictureMaxSide);
    };

    QFile file(path);
    if (const QString reason = openRegularFile(file); !reason.isEmpty()) {
        result.error = unreadable(reason);
        return result;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.error = unreadable(reader.errorString());
        return result;
    }
    // The size from the file's header, known before a single pixel is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && tooLarge(declared)) {
        result.originalSize = declared;
        result.error = oversized(declared);
        return result;
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
        result.error = unreadable(reader.errorString());
        return result;
    }
    result.originalSize = picture.size();
    if (tooLarge(picture.size())) {
        result.error = oversized(picture.size());
        return result;
    }
    result.dots = logoDotImage(picture);

    const bool cut = picture.width() > Width || picture.height() > Height;
    const bool padded = picture.width() < Width || picture.height() < Height;
    if (cut || padded) {
        QString what;
        if (cut && padded) {
            what = QStringLiteral("Uzet je gornji levi deo slike, ostatak loga je beo.");
        } else if (cut) {
            what = QStringLiteral("Uzet je gornji levi deo slike.");
        } else {
            what = QStringLiteral("Slika je postavljena u gornji levi ugao, ostatak loga je beo.");
        }
        result.notice = QStringLiteral("Slika ima %1 x %2 tacaka, a logo %3 x %4. ")
                            .arg(picture.width())
                            .arg(picture.height())
                            .arg(Width)
                            .arg(Height) +
                        what;
    }
    return result;
}

}  // namespace tarvik
