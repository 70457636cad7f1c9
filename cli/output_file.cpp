/*
 * Finds the first reason why a file could not be written at a path and returns it as a message
 * starting with that path. Checks with a specific wording come first; a trial opening then catches
 * what they did not foresee. The answer holds for the moment of the check, so the real write can
 * still fail.
 */
#include "cli/output_file.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "files/regular_file.h"

namespace tarvik::cli {

namespace {

bool writable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}  // namespace

QString outputFileProblem(const QString& path) {
    const auto problem = [&path](const QString& reason) {
        return QStringLiteral("%1: %2").arg(path, reason);
    };
    if (const QString reason = notRegularFileReason(path); !reason.isEmpty()) {
        return problem(reason);
    }
    const QFileInfo file(path);
    // Taken from the absolute path, so a bare file name is checked against the working directory.
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists()) {
        return problem(QStringLiteral("folder %1 ne postoji").arg(folder.filePath()));
    }
    if (!folder.isDir()) {
        return problem(QStringLiteral("%1 nije folder").arg(folder.filePath()));
    }
    if (!writable(folder.filePath())) {
        return problem(QStringLiteral("nemate pravo upisa u folder %1").arg(folder.filePath()));
    }
    // A file that does not exist yet passes here, as the right to write in the folder is enough to
    // create it.
    if (file.exists() && !writable(path)) {
        return problem(QStringLiteral("fajl je samo za citanje"));
    }
    // The files are replaced as a whole through a temporary file beside them: the same steps,
    // given up before the file itself is touched.
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        return problem(QStringLiteral("fajl ne moze da se upise (%1)").arg(probe.errorString()));
    }
    probe.cancelWriting();
    return {};
}

}  // namespace tarvik::cli
