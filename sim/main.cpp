// tarvik-device-sim: a simulated Tarvik fiscal ticket printer on a pseudo-terminal or TCP.
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device_setup.h"
#include "sim/faults.h"
#include "sim/frame_log.h"
#include "sim/line_session.h"
#include "sim/options.h"
#include "sim/pty_line.h"
#include "sim/signals.h"
#include "sim/sim_loop.h"
#include "sim/state_file.h"
#include "sim/tcp_line.h"

using namespace tarvik::sim;

namespace {

// Returns the exit status 1, so a caller can report and leave in one statement; rejected arguments
// end the program with 2 instead.
int fail(const std::string& message) {
    std::cerr << "tarvik-device-sim: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "tarvik-device-sim: " << parsed.error << "\nTry --help.\n";
        return 2;
    }
    const SimOptions& opts = parsed.options;
    if (opts.help) {
        std::cout << helpText();
        return 0;
    }
#ifdef __linux__
    // Wake-ups within a microsecond or so of the asked moment keep the paced line honest.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif

    // A state path with no file behind it is no error: the run starts from the sample records, or
    // from empty ones with --blank, and the file appears at the first save. When the file exists
    // the device is made blank, so no sample record is in it before the load.
    const bool from_file = !opts.state_path.empty() && std::filesystem::exists(opts.state_path);
    auto device =
        makeDevice(opts.device, from_file || opts.blank ? Contents::Blank : Contents::Sample);
    if (from_file) {
        std::string error;
        if (!loadState(*device, opts.state_path, error)) {
            return fail(error);
        }
    }
    // Done after the load, so that articles read from the state file are repriced too.
    if (opts.faults.false_frame_prices) {
        plantFalseFrames(*device);
    }

    FrameLog log;
    if (!opts.log_path.empty() && !log.open(opts.log_path)) {
        return fail("cannot open the log file " + opts.log_path);
    }

    std::string error;
    std::unique_ptr<Line> line;
    std::string address;
    // Tests whether a port was given, not its value: port 0 is a valid request for any free port.
    if (opts.tcp_port) {
        auto tcp = TcpLine::listen(*opts.tcp_port, error);
        if (!tcp) {
            return fail(error);
        }
        // The address is read before the next line moves the listener away.
        address = tcp->address();
        line = std::make_unique<TcpLine>(std::move(*tcp));
    } else {
        auto pty = PtyLine::open(error);
        if (!pty) {
            return fail(error);
        }
        if (!opts.link_path.empty() && !pty->link(opts.link_path, error)) {
            return fail(error);
        }
        address = pty->slavePath();
        line = std::make_unique<PtyLine>(std::move(*pty));
    }
    const int signal_fd = installSignalPipe();
    if (signal_fd < 0) {
        return fail("cannot set up signal handling");
    }

    // std::endl flushes, so a program reading this line through a pipe gets it at once. By now the
    // port is open and the signal pipe is in place.
    std::cout << address << std::endl;

    // A failed save is reported but does not stop the simulator. The lambda holds references to
    // device, opts and log, so all three must outlive its last call.
    auto saveRecords = [&] {
        if (opts.state_path.empty()) {
            return;
        }
        std::string save_error;
        if (!saveState(*device, opts.state_path, save_error)) {
            log.note(save_error);
            std::cerr << "tarvik-device-sim: " << save_error << '\n';
        }
    };
    device->onLeave(saveRecords);

    log.note("started on " + address);
    Faults faults(opts.faults);
    LineSession session(*device, faults, log, opts.timing);
    LoopConfig loop;
    loop.signal_fd = signal_fd;
    loop.stdin_fd = opts.exit_on_stdin_eof ? STDIN_FILENO : -1;
    if (opts.totals_cleared_after_ms) {
        loop.totals_cleared_after = std::chrono::milliseconds(*opts.totals_cleared_after_ms);
    }
    loop.totals_cleared = [&] {
        log.note("conductor " + std::to_string(opts.clear_conductor) + ": totals cleared");
        return clearConductorTotals(*device, opts.clear_conductor);
    };
    runLoop(*line, session, log, loop);

    // Keeps changes made since the device last left service mode, or when it never left it.
    saveRecords();
    log.note("stopped");
    return 0;
}
