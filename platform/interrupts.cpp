/*
 * Carries signals from the handler to the event loop through a non-blocking pipe: the handler
 * writes one byte per signal, and the notifier's readPipe() passes each to onSignal. The pipe ends
 * are global because a signal handler gets no object.
 */
#include "platform/interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tarvik {

namespace {

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};
int pipeEnds[2] = {-1, -1};

void onPosixSignal(int signal) {
    // write() may change errno under the code the signal broke into, so it is put back.
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // A full pipe drops the byte: enough signals are already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

}  // namespace

Interrupts::Interrupts() {
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readPipe(); });
    struct sigaction action {};
    action.sa_handler = onPosixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, once the pipe is there to write to.
    for (int signal : Watched) {
        ::sigaction(signal, &action, nullptr);
    }
}

Interrupts::~Interrupts() {
    if (!notifier_) {
        return;
    }
    // The handlers go before the pipe closes, or a late signal would write to a closed descriptor.
    for (int signal : Watched) {
        ::signal(signal, SIG_DFL);
    }
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

const char* Interrupts::name(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

void Interrupts::readPipe() {
    char numbers[16];
    ssize_t n = 0;
    // Reads until the pipe is empty, when the non-blocking read returns -1.
    while ((n = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (onSignal) {
                onSignal(numbers[i]);
            }
        }
    }
}

}  // namespace tarvik
