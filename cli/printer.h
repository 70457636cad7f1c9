#pragma once

#include <QString>

namespace tarvik::cli {

// One printer of a run, as a --port option or a line of the fleet inventory names it.
struct Printer {
    // The name the port is opened by (relative paths resolved).
    QString port;
    // The printer's name in messages, progress lines, the summary, --json, the trace and %p:
    // the inventory's name, or the port's own label for a --port.
    QString label;
    // The inventory line's note; empty for a --port.
    QString note;
    // Where the run was told of it, for messages: the --port value, or FILE:LINE.
    QString origin;
};

}  // namespace tarvik::cli
