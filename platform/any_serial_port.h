#pragma once

#include "platform/qt_serial_port.h"
#include "platform/tcp_serial_port.h"

namespace tarvik {

// The port both programs hand the form: by its name, a serial device (/dev/ttyUSB0, a
// /dev/serial/by-id link, a pseudo-terminal) or a raw TCP connection (tcp://HOST:PORT).
class AnySerialPort : public SerialPort {
  public:
    AnySerialPort();

    QString open(const QString& name) override;
    void close() override;
    bool isOpen() const override;
    QString write(const QByteArray& bytes) override;
    void readInto(QByteArray& held) override;
    void awaitBytes(int count) override;

    // Why the last open of a serial device failed: Busy when another program holds it. A
    // TCP connection says Other.
    PortFailure openFailure() const;

  private:
    SerialPort& wire() { return *current_; }
    const SerialPort& wire() const { return *current_; }

    QtSerialPort serial_;
    TcpSerialPort tcp_;
    SerialPort* current_ = &serial_;
};

}  // namespace tarvik
