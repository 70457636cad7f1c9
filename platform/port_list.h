#pragma once

#include <QString>
#include <future>
#include <vector>

namespace tarvik {

struct PortEntry {
    // What goes into the port chooser: the stable /dev/serial/by-id/ name where the system gives
    // one (a USB adapter keeps it whichever ttyUSB number it gets), else the device path.
    QString name;
    // Maker and product as the system reports them; may be empty.
    QString description;
};

// The machine's serial ports, asked afresh on every call.
std::vector<PortEntry> availablePorts();
// The same, asked on a thread of its own; the caller goes on meanwhile (the window is built in
// the time the system takes to list its devices).
std::future<std::vector<PortEntry>> availablePortsAside();

// The link in byIdDir that leads to the device at `location`, or empty.
QString byIdName(const QString& location, const QString& byIdDir);

// "maker product" without repeating a maker the product name already carries.
QString portDescription(const QString& manufacturer, const QString& product);

}  // namespace tarvik
