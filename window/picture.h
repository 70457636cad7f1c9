#pragma once

#include <QImage>

#include "window/components.h"

namespace tarvik {

// The logo picture: the 256 x 128 dots as the printer will get them.
class Picture : public Control {
  public:
    static constexpr int Width = 256;
    static constexpr int Height = 128;

    explicit Picture(QString name);
    const QImage& image() const { return image_; }
    void setImage(const QImage& image);

  private:
    QImage image_;
};

}  // namespace tarvik
