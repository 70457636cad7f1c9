#pragma once

#include <QString>

namespace tarvik {

// A printer's name as names are compared: letter case aside, the way the fleet inventory
// compares them, so that bus-101 and BUS-101 are one printer. Computed here, not by the
// database (SQLite's lower() knows only ASCII).
inline QString printerNameKey(const QString& name) {
    return name.toCaseFolded();
}

}  // namespace tarvik
