#include "records/logo_dots.h"

#include <cmath>

namespace tarvik {

using namespace LogoDots;

namespace {

double distance(int x, int y, int cx, int cy) {
    return std::hypot(x - cx, y - cy);
}

// The start-up ticket: an outline with a notch on either side, a perforation, a few print bars
// and a round stamp.
bool startupDot(int x, int y) {
    const bool inTicket = x >= 10 && x <= 245 && y >= 10 && y <= 117;
    const bool inside = x >= 13 && x <= 242 && y >= 13 && y <= 114;
    const double left = distance(x, y, 10, 64);
    const double right = distance(x, y, 245, 64);
    const bool notch = left < 14 || right < 14;
    const bool notchEdge = inTicket && ((left >= 14 && left < 17) || (right >= 14 && right < 17));
    if (!inTicket || notch) {
        return false;
    }
    if (!inside || notchEdge) {
        return true;
    }
    if (x >= 182 && x <= 183 && y >= 18 && y <= 109 && ((y - 18) / 6) % 2 == 0) {
        return true;
    }
    struct Bar {
        int top, bottom, right;
    };
    for (const Bar bar : {Bar{30, 45, 160}, Bar{58, 63, 150}, Bar{74, 79, 130}, Bar{90, 95, 110}}) {
        if (y >= bar.top && y <= bar.bottom && x >= 36 && x <= bar.right) {
            return true;
        }
    }
    const double stamp = distance(x, y, 212, 64);
    return (stamp >= 10 && stamp < 13) || stamp < 5;
}

}  // namespace

LogoBitmap startupLogo() {
    LogoBitmap logo;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            logo.setDot(x, y, startupDot(x, y));
        }
    }
    return logo;
}

}  // namespace tarvik
