#pragma once

#include <QTcpSocket>

#include "window/serial_port.h"

namespace tarvik {

// The line to a printer behind a serial device server (or ser2net) in raw TCP mode, named
// tcp://HOST:PORT. The server sets the line's speed; the bytes pass unchanged both ways. A
// dropped connection is reported once, as an unplugged adapter is, and the port closed; the
// next open connects again.
class TcpSerialPort : public SerialPort {
  public:
    static constexpr int ConnectTimeoutMs = 5000;

    TcpSerialPort();
    ~TcpSerialPort() override;

    // Whether the name is one this port opens.
    static bool handles(const QString& name);

    QString open(const QString& name) override;
    void close() override;
    bool isOpen() const override;
    QString write(const QByteArray& bytes) override;
    void readInto(QByteArray& held) override;
    void awaitBytes(int count) override;

  private:
    void onDisconnected();

    QTcpSocket socket_;
    // The socket's low-water mark (SO_RCVLOWAT): no read event before that many bytes are there.
    int lowWater_ = 1;
    // Within the read event: the socket's buffer has just taken every byte the system held.
    bool receiving_ = false;
    // Counts opens and closes, so a loss queued for an earlier connection is not reported.
    unsigned session_ = 0;
    bool open_ = false;
};

}  // namespace tarvik
