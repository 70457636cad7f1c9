#include "platform/port_error_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {

QString portSystemPath(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.startsWith(u'/') || trimmed.startsWith(QStringLiteral("./")) ||
        trimmed.startsWith(QStringLiteral("../"))) {
        return trimmed;
    }
    return QStringLiteral("/dev/") + trimmed;
}

PortFailure portFailure(const QString& path, QSerialPort::SerialPortError error) {
    if (path.isEmpty() || path == QStringLiteral("/dev/")) {
        return PortFailure::NoName;
    }
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        return errno == EACCES ? PortFailure::NoPermission : PortFailure::NoSuchPort;
    }
    if (!S_ISCHR(info.st_mode)) {
        return PortFailure::NotSerial;
    }
    if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        return PortFailure::NoPermission;
    }
    switch (error) {
        case QSerialPort::PermissionError:
            // The user may open it, yet it is refused: another program holds it.
            return PortFailure::Busy;
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::ResourceError:
            // A serial device node without hardware behind it.
            return PortFailure::NoSuchPort;
        case QSerialPort::UnsupportedOperationError:
            return PortFailure::NotSerial;
        default:
            return PortFailure::Other;
    }
}

QString portErrorText(const QString& name, PortFailure failure, const QString& systemText) {
    const QString port = name.trimmed();
    switch (failure) {
        case PortFailure::NoName:
            return QStringLiteral(
                "Port nije izabran. Izaberite port u listi \"Komunikacioni port\".");
        case PortFailure::NoSuchPort:
            return QStringLiteral("Port %1 ne postoji. Da li je adapter prikljucen?").arg(port);
        case PortFailure::NoPermission:
            return QStringLiteral(
                       "Nemate pravo pristupa portu %1.\n"
                       "Korisnik mora biti u grupi dialout:\n"
                       "    sudo usermod -aG dialout $USER\n"
                       "zatim se odjavite i ponovo prijavite.")
                .arg(port);
        case PortFailure::Busy:
            return QStringLiteral(
                       "Port %1 je zauzet: koristi ga drugi program. Zatvorite taj program i "
                       "pokusajte ponovo.")
                .arg(port);
        case PortFailure::NotSerial:
            return QStringLiteral("%1 nije serijski port.").arg(port);
        case PortFailure::Other:
            break;
    }
    return QStringLiteral("Port %1 ne moze da se otvori (%2).").arg(port, systemText);
}

QString portLostText(const QString& name) {
    return QStringLiteral("Veza sa portom %1 je prekinuta. Da li je adapter izvucen?")
        .arg(name.trimmed());
}

}  // namespace tarvik
