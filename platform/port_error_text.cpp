/*
 * Puts failed port and network operations into Serbian messages. For a failed open,
 * portSystemPath() gives the path, portFailure() finds the cause and portErrorText() words it; the
 * remaining functions translate a single error code or name directly. No state is kept, but
 * portFailure() looks at the file system as it is at the time of the call, so it belongs right
 * after the failed open.
 */
#include "platform/port_error_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {

QString portSystemPath(const QString& name) {
    const QString trimmed = name.trimmed();
    // Paths stay as typed and bare names go under /dev/: "ttyUSB0" becomes "/dev/ttyUSB0", while
    // "./tty" is kept. A blank name becomes just "/dev/".
    if (trimmed.startsWith(u'/') || trimmed.startsWith(QStringLiteral("./")) ||
        trimmed.startsWith(QStringLiteral("../"))) {
        return trimmed;
    }
    return QStringLiteral("/dev/") + trimmed;
}

PortFailure portFailure(const QString& path, QSerialPort::SerialPortError error) {
    // "/dev/" is what portSystemPath() makes of a blank name. It has to be caught before stat(),
    // which would find a directory there and lead to NotSerial.
    if (path.isEmpty() || path == QStringLiteral("/dev/")) {
        return PortFailure::NoName;
    }
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    // stat() follows links, so a by-id link is judged by its device and a dangling one counts as
    // no such port. EACCES here means a directory on the way may not be searched.
    if (::stat(native.constData(), &info) != 0) {
        return errno == EACCES ? PortFailure::NoPermission : PortFailure::NoSuchPort;
    }
    // Tested before the access rights, so an unreadable ordinary file is reported as no serial
    // port and not as a missing permission.
    if (!S_ISCHR(info.st_mode)) {
        return PortFailure::NotSerial;
    }
    // Has to come before Qt's error is looked at: PermissionError covers both missing rights and a
    // port in use, and Busy is right only once missing rights are ruled out. errno is read only
    // after access() has failed.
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
        // Reached by a character device that passed the test above but does not support what a
        // serial port needs.
        case QSerialPort::UnsupportedOperationError:
            return PortFailure::NotSerial;
        default:
            return PortFailure::Other;
    }
}

QString portErrorText(const QString& name, PortFailure failure, const QString& systemText) {
    const QString port = name.trimmed();
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a PortFailure is added.
    switch (failure) {
        case PortFailure::NoName:
            return QStringLiteral(
                "Port nije izabran. Izaberite port u listi \"Komunikacioni port\".");
        case PortFailure::NoSuchPort:
            return QStringLiteral("Port %1 ne postoji. Da li je adapter prikljucen?").arg(port);
        // Group membership is read at login, which is why the advice ends with logging out and in
        // again.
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
    // Only the Other case gets here, and it alone uses systemText.
    return QStringLiteral("Port %1 ne moze da se otvori (%2).").arg(port, systemText);
}

QString systemErrorText(int error) {
    // Codes that mean the same to the user share one text. An unlisted code keeps its number:
    // EINVAL, 22 on Linux, gives "sistemska greska 22".
    switch (error) {
        case EIO:
            return QStringLiteral("greska ulaza/izlaza na liniji");
        case ENXIO:
        case ENODEV:
        case ENOENT:
            return QStringLiteral("uredjaj ne postoji");
        case EACCES:
        case EPERM:
            return QStringLiteral("nemate pravo pristupa");
        case EBUSY:
            return QStringLiteral("uredjaj je zauzet");
        case EBADF:
            return QStringLiteral("port nije otvoren");
        case EPIPE:
        case ECONNRESET:
            return QStringLiteral("druga strana je prekinula vezu");
        default:
            return QStringLiteral("sistemska greska %1").arg(error);
    }
}

QString serialErrorText(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("uredjaj ne postoji");
        // Qt's code does not tell these two causes apart, so the text names both; portFailure()
        // separates them for a failed open.
        case QSerialPort::PermissionError:
            return QStringLiteral("nemate pravo pristupa ili port koristi drugi program");
        case QSerialPort::OpenError:
            return QStringLiteral("port je vec otvoren");
        case QSerialPort::WriteError:
            return QStringLiteral("greska pri slanju");
        case QSerialPort::ReadError:
            return QStringLiteral("greska pri prijemu");
        case QSerialPort::ResourceError:
            return QStringLiteral("uredjaj je nestao");
        case QSerialPort::UnsupportedOperationError:
            return QStringLiteral("uredjaj ne podrzava ovu radnju");
        case QSerialPort::TimeoutError:
            return QStringLiteral("isteklo je vreme cekanja");
        case QSerialPort::NotOpenError:
            return QStringLiteral("port nije otvoren");
        default:
            return QStringLiteral("nepoznata greska porta");
    }
}

QString networkErrorText(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QStringLiteral("niko ne prihvata vezu na toj adresi i portu");
        case QAbstractSocket::RemoteHostClosedError:
            return QStringLiteral("druga strana je zatvorila vezu");
        case QAbstractSocket::HostNotFoundError:
            return QStringLiteral("adresa nije pronadjena");
        case QAbstractSocket::SocketAccessError:
            return QStringLiteral("nemate pravo na ovu vezu");
        case QAbstractSocket::SocketTimeoutError:
            return QStringLiteral("isteklo je vreme cekanja");
        case QAbstractSocket::NetworkError:
            return QStringLiteral("mreza nije dostupna");
        // Unlisted errors, such as an address already in use, share this general text, which
        // carries no code.
        default:
            return QStringLiteral("greska mreze");
    }
}

QString portLostText(const QString& name) {
    // Trimmed as in portErrorText(), so both messages name the port in the same way.
    return QStringLiteral("Veza sa portom %1 je prekinuta. Da li je adapter izvucen?")
        .arg(name.trimmed());
}

}  // namespace tarvik
