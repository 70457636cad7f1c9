/*
 * Routes signals through one handler that writes a byte to a pipe, whose write end it finds in a
 * file-wide variable.
 */
#include "sim/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tarvik::sim {

namespace {

int g_write_end = -1;

void onSignal(int signo) {
    const char c = signo == SIGUSR1   ? kSignalTotalsCleared
                   : signo == SIGUSR2 ? kSignalRestart
                                      : kSignalStop;
    if (g_write_end >= 0) {
        // write is async-signal-safe, and the non-blocking end drops the byte when the pipe is
        // full instead of stalling the handler.
        [[maybe_unused]] const ssize_t n = ::write(g_write_end, &c, 1);
    }
}

}  // namespace

int installSignalPipe() {
    static int read_end = -1;
    if (read_end >= 0) {
        return read_end;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // Set before the handlers go in, so the first signal already finds the pipe.
    g_write_end = fds[1];
    read_end = fds[0];

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGUSR1, &sa, nullptr);
    ::sigaction(SIGUSR2, &sa, nullptr);
    struct sigaction ignore {};
    // With SIGPIPE ignored, writing to a closed connection fails with EPIPE instead of ending the
    // process.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return read_end;
}

}  // namespace tarvik::sim
