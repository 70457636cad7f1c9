#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace tarvik {

// The printer's logo: 256 x 128 one-bit dots (1 = black, a printed dot), sent in sixteen chunks
// of eight dot rows. Chunk n, byte 32r + j, bit 7 - k is the dot at x = 8j + k, y = 8n + r.
namespace LogoDots {
inline constexpr int Width = 256;
inline constexpr int Height = 128;
inline constexpr int ChunkCount = 16;
inline constexpr int RowsPerChunk = 8;
inline constexpr int BytesPerRow = Width / 8;
inline constexpr int ChunkBytes = RowsPerChunk * BytesPerRow;  // 256
}  // namespace LogoDots

using LogoChunk = std::array<uint8_t, LogoDots::ChunkBytes>;

// Only pure white (red, green and blue all 255) is a blank dot; every other colour prints.
constexpr bool isLogoDot(QRgb colour) {
    return !(qRed(colour) == 255 && qGreen(colour) == 255 && qBlue(colour) == 255);
}

// Chunk n (0..15) of a picture: its rows 8n..8n+7 turned into dots. Pixels the picture does not
// have (it is smaller than the logo) are blank dots. A chunk number outside 0..15 gives zeros.
LogoChunk packLogoChunk(const QImage& picture, int chunk);

// Paints chunk n (0..15) into rows 8n..8n+7 of a picture: a dot black, a blank white. Pixels
// outside the picture and chunk numbers outside 0..15 are ignored.
void paintLogoChunk(QImage& picture, int chunk,
                    std::span<const uint8_t, LogoDots::ChunkBytes> dots);

// The dot view of any picture: 256 x 128, black where the printer prints and white elsewhere.
// The picture's top-left corner is the logo's; a picture smaller than the logo leaves the
// uncovered dots white. Transparent pixels are seen over white paper.
QImage logoDotImage(const QImage& picture);

// The picture the window shows before anything was opened or read: a plain ticket shape.
QImage startupLogoImage();

// A picture file opened for the logo: the dot view, or why it could not be used.
struct LogoPictureFile {
    QImage dots;         // null when the file was refused
    QString error;       // why the file was refused
    QString notice;      // set when the picture was not 256 x 128 and was fitted in
    QSize originalSize;  // the picture's own size, when known
};

// Pictures larger than this on either side are refused before they are decoded.
inline constexpr int LogoPictureMaxSide = 4096;

// Opens a BMP, PNG, JPEG, GIF (first frame) or any other picture the platform reads, from a
// regular file only (a FIFO or a device is refused before it is read). The size the file
// declares is checked before the pixels are decoded, so a huge or hostile file is refused
// instead of filling the memory.
LogoPictureFile openLogoPicture(const QString& path);

}  // namespace tarvik
