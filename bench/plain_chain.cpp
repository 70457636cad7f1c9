// The C peer of the side-by-side run: a read chain written as a plain program with poll, read
// and write on the line and nothing else, the floor for the time and the CPU of one exchange.
//   articles          0x80 then 0x81 for each of the 3000 articles
//   reports FROM TO   0xA1 for each daily report of the range
//   tickets FROM TO   0xB1 for each sold ticket of the range
// PORT is a serial device or tcp://HOST:PORT (a raw TCP line, Nagle off, as the program's).
// Usage: plain_chain PORT articles | reports FROM TO | tickets FROM TO
// Prints its exchanges, its CPU microseconds per exchange and the wall microseconds of the chain.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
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

bool exchange(int fd, uint8_t code, int number, std::vector<uint8_t>& reply) {
    const uint8_t request[] = {
        0x5F, code, 2, static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8),
        0x0D};
    return write(fd, request, sizeof request) == static_cast<ssize_t>(sizeof request) &&
           readFrame(fd, reply);
}

// The record number at the head of a read-out reply's payload.
int replyNumber(const std::vector<uint8_t>& reply) {
    return reply.size() >= 6 ? reply[3] | (reply[4] << 8) : -1;
}

// Written with std::to_chars: a point as the decimal mark, whatever the locale.
void printFixed(double value) {
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::fwrite(text, 1, static_cast<size_t>(written.ptr - text), stdout);
}

int number(const char* text) {
    int value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// A raw TCP line to tcp://HOST:PORT (HOST a dotted IPv4 address), with Nagle off.
int connectTcp(const char* name) {
    const char* host = name + 6;
    const char* colon = std::strrchr(host, ':');
    if (colon == nullptr) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(number(colon + 1)));
    const std::string dotted(host, colon);
    if (inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) != 1) {
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        return -1;
    }
    return fd;
}

// A serial line at 57600 8N1, raw.
int openSerial(const char* name) {
    const int fd = open(name, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B57600);
    tcsetattr(fd, TCSANOW, &raw);
    return fd;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool articles = argc == 3 && std::strcmp(argv[2], "articles") == 0;
    const bool reports = argc == 5 && std::strcmp(argv[2], "reports") == 0;
    const bool tickets = argc == 5 && std::strcmp(argv[2], "tickets") == 0;
    if (!articles && !reports && !tickets) {
        std::fprintf(stderr, "usage: %s PORT articles | reports FROM TO | tickets FROM TO\n",
                     argv[0]);
        return 2;
    }
    const bool tcp = std::strncmp(argv[1], "tcp://", 6) == 0;
    const int fd = tcp ? connectTcp(argv[1]) : openSerial(argv[1]);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<uint8_t> reply;
    const uint8_t enter[] = {0x5F, 0x00, 2, 0x54, 0x41, 0x0D};
    if (write(fd, enter, sizeof enter) != sizeof enter || !readFrame(fd, reply)) {
        std::fprintf(stderr, "no answer to the enter request\n");
        return 3;
    }
    const double cpuStart = cpuSeconds();
    const double wallStart = wallSeconds();
    int exchanges = 0;
    if (articles) {
        for (int article = 1; article <= 3000; ++article) {
            if (!exchange(fd, 0x80, article, reply) || !exchange(fd, 0x81, article, reply)) {
                std::fprintf(stderr, "no answer for article %d\n", article);
                return 3;
            }
            exchanges += 2;
        }
    } else {
        // As the program walks a range: the record answered names the next one to ask for.
        const uint8_t code = reports ? 0xA1 : 0xB1;
        const int last = number(argv[4]);
        for (int n = number(argv[3]); n <= last;) {
            if (!exchange(fd, code, n, reply)) {
                std::fprintf(stderr, "no answer for record %d\n", n);
                return 3;
            }
            ++exchanges;
            const int answered = replyNumber(reply);
            if (answered < n || answered > last) {
                break;
            }
            n = answered + 1;
        }
    }
    const double wall = wallSeconds() - wallStart;
    std::printf("%d exchanges, CPU ", exchanges);
    printFixed((cpuSeconds() - cpuStart) * 1e6 / exchanges);
    std::printf(" us per exchange, %lld us wall\n", static_cast<long long>(wall * 1e6));
    const uint8_t leave[] = {0x5F, 0x10, 0, 0x0D};
    return write(fd, leave, sizeof leave) == sizeof leave ? 0 : 3;
}
