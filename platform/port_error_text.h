#pragma once

#include <QAbstractSocket>
#include <QSerialPort>
#include <QString>

namespace tarvik {

// Why a serial port could not be opened, in the terms a user can act on.
enum class PortFailure { NoName, NoSuchPort, NoPermission, Busy, NotSerial, Other };

// The device path QSerialPort opens for a port name ("ttyUSB0" is /dev/ttyUSB0).
QString portSystemPath(const QString& name);

// Classifies a failed open of the port at `path` from Qt's error and from what the file system
// says about the path.
PortFailure portFailure(const QString& path, QSerialPort::SerialPortError error);

// The message shown for a failed open: Serbian, naming the port and saying what to do.
// `systemText` is the system's own description, used where no better one exists.
QString portErrorText(const QString& name, PortFailure failure, const QString& systemText);

// The causes the system and Qt describe in English, in Serbian: an errno value of a failed read
// or write, a serial port's error, a network connection's error.
QString systemErrorText(int error);
QString serialErrorText(QSerialPort::SerialPortError error);
QString networkErrorText(QAbstractSocket::SocketError error);

// The message shown when an open port goes away (an adapter pulled out).
QString portLostText(const QString& name);

}  // namespace tarvik
