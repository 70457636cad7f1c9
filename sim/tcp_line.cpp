/*
 * Holds one listening socket and at most one accepted connection. reconnected looks for a waiting
 * tool without blocking, fd then returns its connection, and drop closes that while the listener
 * stays open for the next tool. A connection_ of -1 means nobody is connected.
 */
#include "sim/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvik::sim {

std::optional<TcpLine> TcpLine::listen(std::uint16_t port, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return std::nullopt;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0) {
        error = "listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    // With port 0 the system picks the port; reading the address back yields the one really bound.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return TcpLine(fd, ntohs(address.sin_port));
}

TcpLine::TcpLine(int listener, std::uint16_t port) : listener_(listener), port_(port) {}

TcpLine::TcpLine(TcpLine&& other) noexcept
    : listener_(other.listener_), connection_(other.connection_), port_(other.port_) {
    // The moved-from object's destructor then closes nothing; otherwise both objects would close
    // the same descriptors.
    other.listener_ = -1;
    other.connection_ = -1;
}

TcpLine::~TcpLine() {
    drop();
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

std::string TcpLine::address() const {
    return "tcp://127.0.0.1:" + std::to_string(port_);
}

void TcpLine::drop() {
    if (connection_ >= 0) {
        ::close(connection_);
        connection_ = -1;
    }
}

bool TcpLine::reconnected() {
    // No second tool is accepted while one is connected; it waits in the listen queue until drop.
    if (connection_ >= 0) {
        return true;
    }
    // The listener is non-blocking, so with nobody waiting this gives -1 at once and the line
    // stays unconnected.
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection_ < 0) {
        return false;
    }
    // Replies go out as the device makes them, not gathered into larger segments.
    const int on = 1;
    ::setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

}  // namespace tarvik::sim
