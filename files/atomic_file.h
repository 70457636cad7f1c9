#pragma once

#include <QByteArray>
#include <QString>

namespace tarvik {

// Replaces the file with the bytes as a whole: on any failure the old file stays as it was and
// PlatformError carries the path and the reason.
void replaceFileContents(const QString& path, const QByteArray& bytes);

}  // namespace tarvik
