#include "files/atomic_file.h"

#include <QSaveFile>

#include "window/platform_error.h"

namespace tarvik {

void replaceFileContents(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto failure = [&] {
        return PlatformError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly)) {
        throw failure();
    }
    if (file.write(bytes) != bytes.size()) {
        const PlatformError error = failure();
        file.cancelWriting();
        throw error;
    }
    if (!file.commit()) {
        throw failure();
    }
}

}  // namespace tarvik
