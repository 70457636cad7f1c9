/*
 * Decides whether a path is a plain file, and opens or reads it only then; results are reasons in
 * Serbian, with an empty string meaning success. readRegularFile builds on openRegularFile, which
 * asks notRegularFileReason about the name first. On Unix the opened descriptor is checked again,
 * since the name may lead to something else by then. Elsewhere QFileInfo alone decides.
 */
#include "files/regular_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tarvik {

namespace {

QString notOpenedReason(const QString& cause) {
    return QStringLiteral("fajl ne moze da se otvori (%1)").arg(cause);
}

// The usual reasons in Serbian; any other in the system's own words.
QString fileErrorText(int error) {
    switch (error) {
        case ENOENT:
            return QStringLiteral("fajl ne postoji");
        case EACCES:
        case EPERM:
            return QStringLiteral("nemate pravo pristupa");
        case EISDIR:
            return QStringLiteral("to je folder");
        case ENOSPC:
            return QStringLiteral("nema mesta na disku");
        case EROFS:
            return QStringLiteral("disk je samo za citanje");
        default:
            return qt_error_string(error);
    }
}

#ifdef Q_OS_UNIX
QString kindReason(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    QString kind;
    if (S_ISDIR(mode)) {
        kind = QStringLiteral("folder");
    } else if (S_ISFIFO(mode)) {
        kind = QStringLiteral("cev (FIFO)");
    } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
        kind = QStringLiteral("uredjaj");
    } else {
        return QStringLiteral("to nije obican fajl");
    }
    return QStringLiteral("to je %1, a ne obican fajl").arg(kind);
}
#endif

}  // namespace

#ifdef Q_OS_UNIX

QString notRegularFileReason(const QString& path) {
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target. Any failure, not just a
    // missing file, gives an empty reason here; the open that follows has to report the cause.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return kindReason(info.st_mode);
}

QString openRegularFile(QFile& file) {
    // Checked by name first, so that not even opening a device (a serial port, say) happens.
    if (QString reason = notRegularFileReason(file.fileName()); !reason.isEmpty()) {
        return reason;
    }
    // Without waiting: a FIFO put in place meanwhile would otherwise block the open itself.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return notOpenedReason(fileErrorText(errno));
    }
    // This asks the descriptor and not the name, so the answer holds for the very file that will
    // be read.
    struct stat info {};
    QString reason =
        ::fstat(fd, &info) == 0 ? kindReason(info.st_mode) : notOpenedReason(fileErrorText(errno));
    // Non-blocking mode was needed only for the open, so it is cleared before the descriptor is
    // handed over.
    if (reason.isEmpty()) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // From a successful open on, the QFile owns the descriptor and closes it. The other ways
        // out of here fall through to the close below.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            return {};
        }
        reason = notOpenedReason(file.errorString());
    }
    ::close(fd);
    return reason;
}

#else

QString notRegularFileReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isFile()) {
        return {};
    }
    return info.isDir() ? QStringLiteral("to je folder, a ne obican fajl")
                        : QStringLiteral("to nije obican fajl");
}

QString openRegularFile(QFile& file) {
    if (QString reason = notRegularFileReason(file.fileName()); !reason.isEmpty()) {
        return reason;
    }
    return file.open(QIODevice::ReadOnly) ? QString() : notOpenedReason(file.errorString());
}

#endif

QString readRegularFile(const QString& path, qint64 maxBytes, const QString& tooLarge,
                        QByteArray& bytes) {
    QFile file(path);
    if (const QString why = openRegularFile(file); !why.isEmpty()) {
        return why;
    }
    // Refusing by size first avoids reading a large file at all; bytes is left untouched in that
    // case.
    if (file.size() > maxBytes) {
        return tooLarge;
    }
    // The one extra byte reveals a file that grew after the size check: with a limit of 100,
    // getting 101 bytes means too large.
    bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        // A read that failed part way gives what it got; the caller gets the reason instead.
        bytes.clear();
        return QStringLiteral("fajl ne moze da se procita (%1)").arg(file.errorString());
    }
    // When the limit is passed here, bytes still holds what was read, so callers must go by the
    // returned text.
    return bytes.size() > maxBytes ? tooLarge : QString();
}

}  // namespace tarvik
