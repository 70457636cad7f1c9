// The peer of the command line's start-up: a bare QtCore and QtSerialPort program that does
// what `tarvik-ticket-cli info` does on the line (enter service mode, then leave it) and exits.
// Usage: bare_serial_info PORT
#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(QSerialPort::Baud57600);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 2;
    }
    QByteArray reply;
    QObject::connect(&port, &QSerialPort::readyRead, &app, [&] {
        reply += port.readAll();
        if (reply.size() >= 3 && reply.size() >= static_cast<unsigned char>(reply[2]) + 4) {
            port.write(QByteArray("\x5F\x10\x00\x0D", 4));
            port.waitForBytesWritten(500);
            app.quit();
        }
    });
    port.write(QByteArray("\x5F\x00\x02\x54\x41\x0D", 6));
    return app.exec();
}
