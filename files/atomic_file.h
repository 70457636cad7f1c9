#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace tarvik {

// Replaces the file with the bytes as a whole: on any failure the old file stays as it was and
// PlatformError carries the path and the reason. Anything but a regular file (a device, a FIFO,
// a folder) is refused instead of being replaced by one. With `permissions` the new file has
// those from its first byte on (a file holding passwords is never readable by others).
void replaceFileContents(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Opens the file device for writing, unbuffered, and writes all the bytes, so that a failing
// write (a full disk) is reported with its own cause, not as a short count at the end. Throws
// PlatformError naming `path` and the cause. `permissions` are set before the first byte.
void writeWholeFile(QFileDevice& file, const QByteArray& bytes, const QString& path,
                    std::optional<QFileDevice::Permissions> permissions = std::nullopt);

}  // namespace tarvik
