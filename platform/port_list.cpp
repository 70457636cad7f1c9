/*
 * Lists the serial ports Qt reports, giving each a by-id link as its name where one leads to the
 * device, else the device path. byIdName() finds the link by comparing resolved paths, and
 * portDescription() joins the maker and product texts. The same listing can run on a thread of its
 * own.
 */
#include "platform/port_list.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace tarvik {

namespace {

const QString ByIdDir = QStringLiteral("/dev/serial/by-id");

}  // namespace

QString byIdName(const QString& location, const QString& byIdDir) {
    // Resolved on both sides, so a relative link to ../../ttyUSB0 equals /dev/ttyUSB0. The result
    // is empty when the device does not exist.
    const QString device = QFileInfo(location).canonicalFilePath();
    if (device.isEmpty()) {
        return {};
    }
    const QDir dir(byIdDir);
    // QDir::System is needed to list links to device nodes. Sorting by name makes the choice
    // repeatable when several links lead to one device.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == device) {
            return link.absoluteFilePath();
        }
    }
    return {};
}

QString portDescription(const QString& manufacturer, const QString& product) {
    const QString maker = manufacturer.trimmed();
    const QString name = product.trimmed();
    // Maker "acme" with product "ACME Serial" gives "ACME Serial".
    if (maker.isEmpty() || name.contains(maker, Qt::CaseInsensitive)) {
        return name;
    }
    if (name.isEmpty()) {
        return maker;
    }
    return maker + u' ' + name;
}

std::vector<PortEntry> availablePorts() {
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString location = info.systemLocation();
        const QString stable = byIdName(location, ByIdDir);
        ports.push_back({stable.isEmpty() ? location : stable,
                         portDescription(info.manufacturer(), info.description())});
    }
    return ports;
}

std::future<std::vector<PortEntry>> availablePortsAside() {
    // The explicit policy forces a thread; the default could put the work off until get().
    // Destroying the future waits for the listing to finish.
    return std::async(std::launch::async, availablePorts);
}

}  // namespace tarvik
