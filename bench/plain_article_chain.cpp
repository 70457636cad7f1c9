// The floor for the CPU time of one exchange: the article read chain (0x80 then 0x81 for each of
// the 3000 articles) written as a plain program with poll, read and write on the line and
// nothing else. Usage: plain_article_chain PORT. Prints its CPU time per exchange.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reads one whole frame (its length byte tells how long) within five seconds.
bool readFrame(int fd, std::vector<uint8_t>& frame) {
    frame.clear();
    uint8_t buffer[512];
    while (frame.size() < 3 || frame.size() < static_cast<size_t>(frame[2]) + 4) {
        pollfd line{fd, POLLIN, 0};
        if (poll(&line, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        frame.insert(frame.end(), buffer, buffer + n);
    }
    return true;
}

bool exchange(int fd, uint8_t code, int article, std::vector<uint8_t>& reply) {
    const uint8_t request[] = {
        0x5F, code, 2, static_cast<uint8_t>(article & 0xFF), static_cast<uint8_t>(article >> 8),
        0x0D};
    return write(fd, request, sizeof request) == static_cast<ssize_t>(sizeof request) &&
           readFrame(fd, reply);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B57600);
    tcsetattr(fd, TCSANOW, &raw);
    std::vector<uint8_t> reply;
    const uint8_t enter[] = {0x5F, 0x00, 2, 0x54, 0x41, 0x0D};
    if (write(fd, enter, sizeof enter) != sizeof enter || !readFrame(fd, reply)) {
        std::fprintf(stderr, "no answer to the enter request\n");
        return 3;
    }
    const double start = cpuSeconds();
    int exchanges = 0;
    for (int article = 1; article <= 3000; ++article) {
        if (!exchange(fd, 0x80, article, reply) || !exchange(fd, 0x81, article, reply)) {
            std::fprintf(stderr, "no answer for article %d\n", article);
            return 3;
        }
        exchanges += 2;
    }
    // Written with std::to_chars: a point as the decimal mark, whatever the locale.
    char perExchange[32];
    const auto written =
        std::to_chars(perExchange, perExchange + sizeof perExchange,
                      (cpuSeconds() - start) * 1e6 / exchanges, std::chars_format::fixed, 1);
    std::printf("%d exchanges, CPU %.*s us per exchange\n", exchanges,
                static_cast<int>(written.ptr - perExchange), perExchange);
    const uint8_t leave[] = {0x5F, 0x10, 0, 0x0D};
    return write(fd, leave, sizeof leave) == sizeof leave ? 0 : 3;
}
