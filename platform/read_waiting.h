#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>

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

}  // namespace tarvik
