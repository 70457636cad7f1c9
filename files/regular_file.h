#pragma once

#include <QString>

class QFile;

namespace tarvik {

// Why the path cannot be used as a plain file (it is a folder, a FIFO, a device), in words for
// the user; empty when it is a regular file or nothing is there yet.
QString notRegularFileReason(const QString& path);

// Opens the file (its name set) for reading, but only a regular file: a FIFO, a device or a
// folder is refused before a byte is read from it, so that nothing waits on a writer that never
// comes or reads without end. Returns why the file could not be opened, or an empty string.
QString openRegularFile(QFile& file);

// Reads the whole regular file if it holds at most `maxBytes` (one that grows while it is read
// is refused as well). Why it could not be read, `tooLarge` for a file above the limit, or an
// empty string.
QString readRegularFile(const QString& path, qint64 maxBytes, const QString& tooLarge,
                        QByteArray& bytes);

}  // namespace tarvik
