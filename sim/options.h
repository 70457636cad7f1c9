// Command-line options of tarvik-device-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device.h"
#include "sim/faults.h"
#include "sim/line_session.h"

namespace tarvik::sim {

struct SimOptions {
    DeviceConfig device;
    FaultConfig faults;
    SessionTiming timing;
    std::string link_path;
    // Listen on this TCP port of 127.0.0.1 instead of opening a pseudo-terminal (0: any).
    std::optional<std::uint16_t> tcp_port;
    std::string log_path;
    std::string state_path;
    bool blank = false;
    bool exit_on_stdin_eof = false;
    std::optional<unsigned> totals_cleared_after_ms;
    std::uint8_t clear_conductor = 1;
    bool help = false;
};

struct ParsedOptions {
    SimOptions options;
    std::string error;  // empty when the arguments were fine
};

// args excludes the program name.
ParsedOptions parseOptions(const std::vector<std::string_view>& args);

std::string helpText();

}  // namespace tarvik::sim
