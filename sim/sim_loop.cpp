#include "sim/sim_loop.h"

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "sim/signals.h"

namespace tarvik::sim {

namespace {

// While nobody has the line open, poll reports a hang-up at once; look again this often.
constexpr Nanos kReconnectCheck = std::chrono::milliseconds(10);
// A timed wait overshoots by some tens of microseconds; the end of a paced reply piece is
// met by waking this much early and spinning on the clock for the rest.
constexpr Nanos kSpinLead = std::chrono::microseconds(80);
// After the last reply byte of a paced exchange the next request of a chain follows within
// some tens of microseconds; listening for it on the spin saves the wake-up of a blocked wait.
constexpr Nanos kListenAfterReply = std::chrono::microseconds(400);

enum class ReadResult { Open, HungUp };

ReadResult readLine(int fd, LineSession& session) {
    std::uint8_t buf[512];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            session.receive(ByteView(buf, static_cast<std::size_t>(n)), SteadyClock::now());
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return ReadResult::Open;
        }
        return ReadResult::HungUp;  // EIO or end of file: the tool closed its side
    }
}

// Reads without blocking until bytes come or the moment passes.
ReadResult spinRead(int fd, LineSession& session, TimePoint until) {
    std::uint8_t buf[512];
    while (SteadyClock::now() < until) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            session.receive(ByteView(buf, static_cast<std::size_t>(n)), SteadyClock::now());
            return readLine(fd, session);
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return ReadResult::HungUp;
        }
        // Leave the processor to the tool when it shares ours.
        ::sched_yield();
    }
    return ReadResult::Open;
}

}  // namespace

void runLoop(Line& line, LineSession& session, FrameLog& log, const LoopConfig& config) {
    const TimePoint started = SteadyClock::now();
    std::optional<TimePoint> totals_cleared_at;
    if (config.totals_cleared_after && config.totals_cleared) {
        totals_cleared_at = started + *config.totals_cleared_after;
    }
    auto sendTotalsCleared = [&](TimePoint now) {
        if (config.totals_cleared) {
            session.sendUnsolicited(config.totals_cleared(), now);
        }
    };

    Bytes unwritten;
    std::optional<TimePoint> listen_until;
    // A TCP line starts with nobody connected.
    bool hung_up = line.fd() < 0;
    bool running = true;
    auto dropLine = [&] {
        // What the tool wrote just before closing is still waiting; take it before the flush.
        readLine(line.fd(), session);
        session.disconnect();
        unwritten.clear();
        line.drop();
        if (!hung_up) {
            log.note("the tool closed the line");
        }
        hung_up = true;
    };

    while (running) {
        TimePoint now = SteadyClock::now();
        if (totals_cleared_at && now >= *totals_cleared_at) {
            sendTotalsCleared(now);
            totals_cleared_at.reset();
        }
        const Bytes out = session.poll(now);
        if (!hung_up) {
            unwritten.insert(unwritten.end(), out.begin(), out.end());
        }
        while (!unwritten.empty()) {
            const ssize_t n = ::write(line.fd(), unwritten.data(), unwritten.size());
            if (n > 0) {
                unwritten.erase(unwritten.begin(), unwritten.begin() + n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EIO || errno == EPIPE || errno == ECONNRESET)) {
                dropLine();
            }
            break;  // EAGAIN: wait until the line takes more
        }

        std::optional<TimePoint> wake = session.nextWake();
        if (!out.empty() && !wake && unwritten.empty() && session.paced()) {
            listen_until = now + kListenAfterReply;
        }
        if (listen_until && !wake && !hung_up) {
            const ReadResult result = spinRead(line.fd(), session, *listen_until);
            listen_until.reset();
            if (result == ReadResult::HungUp) {
                dropLine();
            }
            continue;
        }
        listen_until.reset();
        if (totals_cleared_at) {
            wake = wake ? std::min(*wake, *totals_cleared_at) : *totals_cleared_at;
        }
        if (hung_up) {
            const TimePoint check = now + kReconnectCheck;
            wake = wake ? std::min(*wake, check) : check;
        }
        const std::optional<TimePoint> exact = session.exactWake();
        if (exact && exact == wake && !hung_up) {
            if (*exact - SteadyClock::now() <= kSpinLead) {
                while (SteadyClock::now() < *exact) {
                    ::sched_yield();
                }
                continue;
            }
            wake = *exact - kSpinLead;
        }
        timespec timeout{};
        timespec* timeout_ptr = nullptr;
        if (wake) {
            const auto left = std::max(Nanos{0}, *wake - SteadyClock::now());
            timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
            timeout_ptr = &timeout;
        }

        pollfd fds[3];
        nfds_t count = 0;
        int line_index = -1;
        int signal_index = -1;
        int stdin_index = -1;
        if (!hung_up) {
            line_index = static_cast<int>(count);
            fds[count++] = pollfd{
                line.fd(), static_cast<short>(POLLIN | (unwritten.empty() ? 0 : POLLOUT)), 0};
        }
        if (config.signal_fd >= 0) {
            signal_index = static_cast<int>(count);
            fds[count++] = pollfd{config.signal_fd, POLLIN, 0};
        }
        if (config.stdin_fd >= 0) {
            stdin_index = static_cast<int>(count);
            fds[count++] = pollfd{config.stdin_fd, POLLIN, 0};
        }
        const int ready = ::ppoll(fds, count, timeout_ptr, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            log.note("poll failed; stopping");
            break;
        }

        if (signal_index >= 0 && (fds[signal_index].revents & POLLIN) != 0) {
            char c;
            while (::read(config.signal_fd, &c, 1) == 1) {
                if (c == kSignalStop) {
                    running = false;
                } else if (c == kSignalTotalsCleared) {
                    sendTotalsCleared(SteadyClock::now());
                } else if (c == kSignalRestart) {
                    session.restart();
                }
            }
        }
        if (stdin_index >= 0 && (fds[stdin_index].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buf[256];
            const ssize_t n = ::read(config.stdin_fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                running = false;
            }
        }
        if (hung_up) {
            if (line.reconnected()) {
                hung_up = false;
                log.note("the tool opened the line");
            }
            continue;
        }
        const short revents = fds[line_index].revents;
        if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (readLine(line.fd(), session) == ReadResult::HungUp) {
                dropLine();
            }
        }
    }
}

}  // namespace tarvik::sim
