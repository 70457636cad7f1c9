/*
 * Checks that placeWithin() centres a window together with its frame in a screen's available area,
 * and shrinks it when the framed size does not fit.
 */
#include <gtest/gtest.h>

#include "app/window_placement.h"

namespace tarvik::shell {
namespace {

TEST(WindowPlacementTest, TheWindowLandsWhollyOnTheScreenAtAnyScale) {
    const QSize window(800, 594);
    const QMargins frame(1, 30, 1, 1);
    const struct {
        const char* what;
        QRect area;  // available logical area
        QMargins frame;
        // Leaves the frame out. At scale 2 the height is 520 - 30 - 1 = 489, and x is (960 - 802)
        // / 2 + 1 = 80, because the window is centred with its frame.
        QRect expected;
    } cases[] = {
        {"1920x1080 at scale 1", QRect(0, 0, 1920, 1040), frame, QRect(560, 237, 800, 594)},
        {"1920x1080 at scale 2", QRect(0, 0, 960, 520), frame, QRect(80, 30, 800, 489)},
        {"1280x1024 at scale 1.5", QRect(0, 0, 853, 682), frame, QRect(26, 58, 800, 594)},
        {"second screen to the right", QRect(1920, 0, 1280, 1024), frame,
         QRect(2160, 229, 800, 594)},
        {"tiny screen", QRect(0, 0, 640, 480), frame, QRect(1, 30, 638, 449)},
        {"no frame known yet", QRect(0, 0, 800, 600), QMargins(), QRect(0, 3, 800, 594)},
    };
    for (const auto& c : cases) {
        const QRect placed = placeWithin(window, c.frame, c.area);
        EXPECT_EQ(placed, c.expected) << c.what;
        EXPECT_TRUE(c.area.contains(placed.marginsAdded(c.frame))) << c.what;
    }
}

}  // namespace
}  // namespace tarvik::shell
