#pragma once

#include <QString>

#include "window/logo_picture_file.h"

namespace tarvik {

// Pictures larger than this on either side are refused before they are decoded.
inline constexpr int LogoPictureMaxSide = 4096;

// Opens a BMP, PNG, JPEG, GIF (first frame) or any other picture the platform reads, from a
// regular file only (a FIFO or a device is refused before it is read), and takes its dots. The
// size the file declares is checked before the pixels are decoded, so a huge or hostile file is
// refused instead of filling the memory.
LogoPictureFile openLogoPicture(const QString& path);

}  // namespace tarvik
