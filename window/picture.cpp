#include "window/picture.h"

namespace tarvik {

Picture::Picture(QString name)
    : Control(std::move(name)), image_(Width, Height, QImage::Format_RGB32) {
    image_.fill(Qt::white);
}

void Picture::setImage(const QImage& image) {
    image_ = image;
    changed.notify();
}

}  // namespace tarvik
