/*
 * Writes a byte array to disk through a QSaveFile, which gathers the bytes in a temporary file and
 * puts it in the target's place on commit. replaceFileContents first refuses a target that is no
 * plain file, then has writeWholeFile open, set permissions and write in a loop. Failures on the
 * way leave as a PlatformError of path and reason.
 */
#include "files/atomic_file.h"

#include <QSaveFile>

#include "files/regular_file.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

PlatformError failure(const QString& path, const QString& reason) {
    return PlatformError(QStringLiteral("%1: %2").arg(path, reason));
}

}  // namespace

void writeWholeFile(QFileDevice& file, const QByteArray& bytes, const QString& path,
                    std::optional<QFileDevice::Permissions> permissions) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw failure(path, file.errorString());
    }
    if (permissions && !file.setPermissions(*permissions)) {
        throw failure(path, file.errorString());
    }
    // A short write is no failure yet: the next write of the rest gets the system's cause.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as a failure too: a write that makes no progress would keep this loop
        // running for ever.
        if (written <= 0) {
            throw failure(path, file.errorString());
        }
        done += static_cast<qsizetype>(written);
    }
}

void replaceFileContents(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions) {
    if (const QString reason = notRegularFileReason(path); !reason.isEmpty()) {
        throw failure(path, reason);
    }
    QSaveFile file(path);
    try {
        writeWholeFile(file, bytes, path, permissions);
    } catch (const PlatformError&) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit()) {
        throw failure(path, file.errorString());
    }
}

}  // namespace tarvik
