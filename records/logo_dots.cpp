#include "records/logo_dots.h"

namespace tarvik {

using namespace LogoDots;

namespace {

// Whole-number distances compared squared: a distance below 14 is a square below 196.
int squaredDistance(int x, int y, int cx, int cy) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy);
}

bool within(int squared, int from, int below) {
    return squared >= from * from && squared < below * below;
}

// The start-up ticket: an outline with a notch on either side, a perforation, a few print bars
// and a round stamp.
bool startupDot(int x, int y) {
    const bool inTicket = x >= 10 && x <= 245 && y >= 10 && y <= 117;
    const bool inside = x >= 13 && x <= 242 && y >= 13 && y <= 114;
    const int left = squaredDistance(x, y, 10, 64);
    const int right = squaredDistance(x, y, 245, 64);
    const bool notch = within(left, 0, 14) || within(right, 0, 14);
    const bool notchEdge = inTicket && (within(left, 14, 17) || within(right, 14, 17));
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
    const int stamp = squaredDistance(x, y, 212, 64);
    return within(stamp, 10, 13) || within(stamp, 0, 5);
}

}  // namespace

LogoBitmap startupLogo() {
    // Drawn once, on first use.
    static const LogoBitmap Startup = [] {
        LogoBitmap logo;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                logo.setDot(x, y, startupDot(x, y));
            }
        }
        return logo;
    }();
    return Startup;
}

}  // namespace tarvik
