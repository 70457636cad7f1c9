#pragma once

#include <QJsonObject>
#include <QString>

namespace tarvik::cli {

// The largest profile file read; a larger one is refused before it is read.
inline constexpr qint64 MaxProfileBytes = 16 * 1024 * 1024;

// Reads a profile file and checks it (checkProfile) for the parts (a set of `Part`s; 0: every
// part the file holds). The empty text on success, else what is wrong, after the path.
QString readProfile(const QString& path, QJsonObject& profile, unsigned parts);
// The profile as the file holds it: keys in the documented order ("format" and "version"
// first, "number" or "line" first in each row), one row a line, so that a change to a record
// is a change to its line.
QByteArray profileText(const QJsonObject& profile);
// Writes the profile atomically, readable by its owner only (it holds passwords). Throws
// PlatformError.
void writeProfile(const QString& path, const QJsonObject& profile);

}  // namespace tarvik::cli
