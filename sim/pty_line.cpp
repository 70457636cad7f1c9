#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tarvik::sim {

std::optional<PtyLine> PtyLine::open(std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return std::nullopt;
    }
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        (name = ::ptsname(master)) == nullptr) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        ::close(master);
        return std::nullopt;
    }
    // Raw mode on the slave's line discipline: no echo, no CR/LF translation, no signals.
    termios tio{};
    if (::tcgetattr(master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B57600);
        ::cfsetospeed(&tio, B57600);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    return PtyLine(master, name);
}

PtyLine::PtyLine(int master, std::string slave_path)
    : master_(master), slave_path_(std::move(slave_path)) {}

PtyLine::PtyLine(PtyLine&& other) noexcept
    : master_(other.master_),
      slave_path_(std::move(other.slave_path_)),
      link_path_(std::move(other.link_path_)) {
    other.master_ = -1;
    other.link_path_.clear();
}

PtyLine::~PtyLine() {
    if (!link_path_.empty()) {
        // Remove the link only while it is still ours.
        std::vector<char> target(slave_path_.size() + 2, '\0');
        const ssize_t n = ::readlink(link_path_.c_str(), target.data(), target.size());
        if (n >= 0 && std::string(target.data(), static_cast<std::size_t>(n)) == slave_path_) {
            ::unlink(link_path_.c_str());
        }
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

bool PtyLine::link(const std::string& path, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symlink";
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(slave_path_.c_str(), path.c_str()) != 0) {
        error = "symlink " + path + ": " + std::strerror(errno);
        return false;
    }
    link_path_ = path;
    return true;
}

void PtyLine::drop() {
    // Unread bytes wait in the slave's input queue, and only a flush on the slave side is sure
    // to reach them all; opening the slave for that is harmless while nobody else has it.
    const int slave = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave >= 0) {
        ::tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
    ::tcflush(master_, TCIOFLUSH);
}

bool PtyLine::reconnected() {
    pollfd p{master_, POLLIN, 0};
    return !(::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0);
}

}  // namespace tarvik::sim
