#pragma once

#include <QSize>
#include <QString>

#include "window/logo_bitmap.h"

namespace tarvik {

// A picture file opened for the logo: its dots, or why it could not be used.
struct LogoPictureFile {
    LogoBitmap dots;     // all blank when the file was refused
    QString error;       // why the file was refused; empty when it was taken
    QString notice;      // set when the picture was not 256 x 128 and was fitted in
    QSize originalSize;  // the picture's own size, when known
};

}  // namespace tarvik
