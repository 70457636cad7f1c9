#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cerrno>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik {

// Appends every byte the device holds to `held`, read straight into it.
inline void appendWaiting(QIODevice& device, QByteArray& held) {
    const qint64 waiting = device.bytesAvailable();
    if (waiting <= 0) {
        return;
    }
    const qsizetype at = held.size();
    held.resize(at + static_cast<qsizetype>(waiting));
    const qint64 read = device.read(held.data() + at, waiting);
    held.resize(at + static_cast<qsizetype>(std::max<qint64>(read, 0)));
}

// Appends the bytes the system holds for the descriptor (a non-blocking serial line or socket)
// and has not handed to the device's own buffer: those a low-water mark keeps back.
inline void appendHeldBack(int fd, QByteArray& held) {
    int waiting = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) {
        return;
    }
    const qsizetype at = held.size();
    held.resize(at + waiting);
    const ssize_t read = ::read(fd, held.data() + at, static_cast<size_t>(waiting));
    held.resize(at + static_cast<qsizetype>(std::max<ssize_t>(read, 0)));
}

// Writes what the descriptor takes of `bytes` now, straight to it (a socket by send(), so that
// a dropped connection is an error, not a signal); the bytes written, or -1 with errno set when
// the line failed.
inline qsizetype writeWhatFits(int fd, const QByteArray& bytes, bool socket) {
    const auto size = static_cast<size_t>(bytes.size());
    const ssize_t n = socket ? ::send(fd, bytes.constData(), size, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : ::write(fd, bytes.constData(), size);
    if (n < 0) {
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    return static_cast<qsizetype>(n);
}

}  // namespace tarvik
