#pragma once

#include <QList>
#include <QString>

#include "cli/printer.h"

namespace tarvik::cli {

// The name a port is opened by: a tcp:// address as given, a bare name (ttyUSB0) as the device
// in /dev, any other relative path against `folder` (the working directory when empty).
QString resolvedPortName(const QString& name, const QString& folder = {});

// The port's label, for messages and %p: its base name (ttyUSB3), pts-5 for /dev/pts/5,
// 10.0.0.5-4001 for tcp://10.0.0.5:4001.
QString portLabel(const QString& portName);

// What is wrong with the form of one --port value (empty, a tcp:// address without a port);
// empty when nothing is.
QString portNameProblem(const QString& name);

// A printer named by a --port option: its label is the port's own.
Printer printerOfPort(const QString& name);

// What is wrong with the printers of one run: two with one label (letter case aside, as a
// file system may see them), or one printer named twice (links resolved); empty when nothing
// is.
QString portSetProblem(const QList<Printer>& printers);

}  // namespace tarvik::cli
