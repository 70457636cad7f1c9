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

}  // namespace tarvik
