/*
 * Stands for a serial device or a TCP connection behind one port: open() picks the member by the
 * name, and later calls go to that member through current_, which starts at the serial one. Both
 * members report through the same two callbacks.
 */
#include "platform/any_serial_port.h"

namespace tarvik {

AnySerialPort::AnySerialPort() {
    for (SerialPort* port : {static_cast<SerialPort*>(&serial_), static_cast<SerialPort*>(&tcp_)}) {
        port->onReceive = [this](int count) {
            if (onReceive) {
                onReceive(count);
            }
        };
        port->onLost = [this](const QString& error) {
            if (onLost) {
                onLost(error);
            }
        };
    }
}

QString AnySerialPort::open(const QString& name) {
    // The port in use is closed before current_ moves, since close() reaches only the current one.
    wire().close();
    current_ = TcpSerialPort::handles(name) ? static_cast<SerialPort*>(&tcp_) : &serial_;
    return wire().open(name);
}

void AnySerialPort::close() {
    wire().close();
}

bool AnySerialPort::isOpen() const {
    return wire().isOpen();
}

QString AnySerialPort::write(const QByteArray& bytes) {
    return wire().write(bytes);
}

void AnySerialPort::readInto(QByteArray& held) {
    wire().readInto(held);
}

void AnySerialPort::awaitBytes(int count) {
    wire().awaitBytes(count);
}

PortFailure AnySerialPort::openFailure() const {
    return current_ == &serial_ ? serial_.openFailure() : PortFailure::Other;
}

}  // namespace tarvik
