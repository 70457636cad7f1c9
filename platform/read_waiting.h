#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>

#include <sys/ioctl.h>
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

}  // namespace tarvik
