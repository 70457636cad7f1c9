// The event loop: waits on the line, the signal pipe and (optionally) stdin, and drives the
// line session at the moments it asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/bytes.h"
#include "sim/frame_log.h"
#include "sim/line.h"
#include "sim/line_pacer.h"
#include "sim/line_session.h"

namespace tarvik::sim {

struct LoopConfig {
    int signal_fd = -1;  // the signal pipe's read end
    int stdin_fd = -1;   // when set, the loop ends at end of file on it
    // Send the totals-cleared frames once, this long after start.
    std::optional<Nanos> totals_cleared_after;
    std::function<std::vector<Bytes>()> totals_cleared;
};

// Runs until SIGINT/SIGTERM or end of stdin; SIGUSR2 switches the device off and on.
void runLoop(Line& line, LineSession& session, FrameLog& log, const LoopConfig& config);

}  // namespace tarvik::sim
