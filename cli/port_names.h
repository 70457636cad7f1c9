#pragma once

#include <QString>
#include <QStringList>

namespace tarvik::cli {

// The name a port is opened by: a tcp:// address as given, a bare name (ttyUSB0) as the device
// in /dev, any other relative path against the working directory.
QString resolvedPortName(const QString& name);

// The port's label, for messages and %p: its base name (ttyUSB3), pts-5 for /dev/pts/5,
// 10.0.0.5-4001 for tcp://10.0.0.5:4001.
QString portLabel(const QString& portName);

// What is wrong with the form of one --port value (empty, a tcp:// address without a port);
// empty when nothing is.
QString portNameProblem(const QString& name);

// What is wrong with the ports of one run: two ports with one label, or one printer named twice
// (links resolved); empty when nothing is.
QString portSetProblem(const QStringList& ports);

}  // namespace tarvik::cli
