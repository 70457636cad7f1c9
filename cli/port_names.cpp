/*
 * Turns the names given for ports into device names, labels and messages about what is wrong with
 * them. Network addresses are split off before path handling, because cleaning them as paths would
 * collapse their double slash. One name is checked by its form alone, while portSetProblem
 * compares all printers of a run with each other.
 */
#include "cli/port_names.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include "platform/port_error_text.h"
#include "platform/tcp_serial_port.h"

namespace tarvik::cli {

namespace {

// One text for every name of the same printer: a resolved device path, or host and port.
QString printerIdentity(const QString& name) {
    if (TcpSerialPort::handles(name)) {
        const QUrl url(name);
        return QStringLiteral("tcp://%1:%2").arg(url.host().toLower()).arg(url.port());
    }
    const QString path = portSystemPath(name);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a device that is not there. The cleaned path then stands in,
    // or two absent devices would look like the same one.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

QString resolvedPortName(const QString& name, const QString& folder) {
    const QString trimmed = name.trimmed();
    // Without a slash the name is a bare device name and stays as it is; "ports/a" with folder
    // "/etc/fleet" becomes "/etc/fleet/ports/a".
    if (TcpSerialPort::handles(trimmed) || !trimmed.contains(QLatin1Char('/')) ||
        QDir::isAbsolutePath(trimmed)) {
        return trimmed;
    }
    const QDir base = folder.isEmpty() ? QDir::current() : QDir(folder);
    return QDir::cleanPath(base.absoluteFilePath(trimmed));
}

QString portLabel(const QString& portName) {
    const QString name = portName.trimmed();
    if (TcpSerialPort::handles(name)) {
        const QUrl url(name);
        return QStringLiteral("%1-%2").arg(url.host()).arg(url.port());
    }
    const QFileInfo file(name);
    if (file.path() == QStringLiteral("/dev/pts")) {
        // The file name alone would be just a number, such as "5".
        return QStringLiteral("pts-") + file.fileName();
    }
    return file.fileName();
}

QString portNameProblem(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("--port trazi naziv porta, a dat je prazan");
    }
    if (TcpSerialPort::handles(trimmed)) {
        const QUrl url(trimmed, QUrl::StrictMode);
        // port() gives -1 when the address has none, so one test covers a missing port and port 0.
        // Even a lone slash after the port counts as a path and is refused.
        if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.path().isEmpty()) {
            return QStringLiteral("neispravan mrezni port %1 (ocekuje se tcp://HOST:PORT)")
                .arg(trimmed);
        }
        return {};
    }
    // A name ending in a slash, such as "/dev/", has no file name to serve as a label.
    if (portLabel(trimmed).isEmpty()) {
        return QStringLiteral("naziv porta %1 ne imenuje uredjaj").arg(trimmed);
    }
    return {};
}

Printer printerOfPort(const QString& name) {
    const QString port = resolvedPortName(name);
    // The resolved name also serves as the origin, so messages show that and not the text as
    // typed.
    return {port, portLabel(port), {}, port};
}

QString portSetProblem(const QList<Printer>& printers) {
    QHash<QString, QString> byLabel;
    QHash<QString, QString> byPrinter;
    for (const Printer& p : printers) {
        const QString printer = printerIdentity(p.port);
        // Identity is compared before the label: one device named twice often has equal labels
        // too, and this message tells the real cause.
        if (const auto seen = byPrinter.constFind(printer); seen != byPrinter.cend()) {
            return QStringLiteral("%1 i %2 su isti uredjaj (%3); navedite ga jednom")
                .arg(*seen, p.origin, printer);
        }
        byPrinter.insert(printer, p.origin);
        // Case is folded for the comparison only: "Kasa1" clashes with "kasa1", but the message
        // shows the label as written.
        const QString label = p.label.toCaseFolded();
        if (const auto seen = byLabel.constFind(label); seen != byLabel.cend()) {
            return QStringLiteral(
                       "%1 i %2 imaju isti naziv \"%3\" (za %p i izvestaj); "
                       "dajte im razlicita imena (linkom ili u inventaru)")
                .arg(*seen, p.origin, p.label);
        }
        byLabel.insert(label, p.origin);
    }
    return {};
}

}  // namespace tarvik::cli
