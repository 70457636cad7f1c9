/*
 * Centres a window's inner rectangle in what its frame leaves of the screen area.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace tarvik::shell {

QRect placeWithin(QSize size, QMargins frame, QRect area) {
    const QRect inside = area.marginsRemoved(frame);
    // The limit stays at least 1 by 1, even when the frame uses up the area.
    const QSize fitted = size.boundedTo(inside.size().expandedTo(QSize(1, 1)));
    const int x = inside.x() + std::max(0, (inside.width() - fitted.width()) / 2);
    const int y = inside.y() + std::max(0, (inside.height() - fitted.height()) / 2);
    return QRect(QPoint(x, y), fitted);
}

}  // namespace tarvik::shell
