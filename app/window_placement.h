#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace tarvik::shell {

// Where a window whose inside is `size` and whose frame adds `frame` goes on the screen `area`
// (all in the screen's logical pixels, so at any scale factor): centred and wholly inside the
// area. A window larger than the area is made as large as the area allows; the returned rect
// is the inside of the window.
QRect placeWithin(QSize size, QMargins frame, QRect area);

}  // namespace tarvik::shell
