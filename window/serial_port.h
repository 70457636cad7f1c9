#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tarvik {

// The serial line to the printer (57600 8N1, no flow control, DTR and RTS off).
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Opens the named port; returns the empty text on success, else the port's error text.
    virtual QString open(const QString& name) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes the bytes; returns the empty text on success, else the port's error text.
    virtual QString write(const QByteArray& bytes) = 0;
    // Appends the waiting bytes to `held`. The engine keeps one buffer for the bytes it has not
    // taken yet; a port that reads straight into it makes no new array for each piece.
    virtual void readInto(QByteArray& held) = 0;
    // The reader can do nothing with what has come before `count` more bytes arrive (the rest of
    // a frame whose head it holds; 1: it wants every byte). A port may then keep quiet and leave
    // the bytes with the system until that many have come (a low-water mark), so a reply that
    // the line delivers in pieces wakes the program once; readInto still takes every byte that
    // has come. The mark holds until the next call, or until the port is opened or closed.
    virtual void awaitBytes(int /*count*/) {}
    // The waiting bytes in an array of their own.
    QByteArray readAll() {
        QByteArray bytes;
        readInto(bytes);
        return bytes;
    }

    // Bytes are waiting (argument: how many).
    std::function<void(int)> onReceive;
    // The port went away while open (an unplugged adapter); argument: the port's error text.
    std::function<void(const QString&)> onLost;
};

}  // namespace tarvik
