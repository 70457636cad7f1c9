#pragma once

#include "window/components.h"
#include "window/logo_bitmap.h"

namespace tarvik {

// The logo picture: the 256 x 128 dots as the printer will get them.
class Picture : public Control {
  public:
    static constexpr int Width = LogoDots::Width;
    static constexpr int Height = LogoDots::Height;

    explicit Picture(QString name);
    const LogoBitmap& dots() const { return dots_; }
    void setDots(const LogoBitmap& dots);

  private:
    LogoBitmap dots_;
};

}  // namespace tarvik
