/*
 * Stores the logo's dots and signals every set, even an equal one.
 */
#include "window/picture.h"

namespace tarvik {

Picture::Picture(QString name) : Control(std::move(name)) {}

void Picture::setDots(const LogoBitmap& dots) {
    dots_ = dots;
    changed.notify();
}

}  // namespace tarvik
