#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "window/serial_port.h"

namespace tarvik::testing {

// A serial port that records every write and delivers scripted pieces on request.
class FakeSerialPort : public SerialPort {
  public:
    QString open(const QString& name) override {
        if (!openError.isEmpty()) {
            return openError;
        }
        openedName = name;
        open_ = true;
        return {};
    }
    void close() override {
        open_ = false;
        ++closeCount;
    }
    bool isOpen() const override { return open_; }
    QString write(const QByteArray& bytes) override {
        if (!open_) {
            return QStringLiteral("Port nije otvoren");
        }
        if (!writeError.isEmpty()) {
            return writeError;
        }
        writes.push_back(bytes);
        if (onWrite) {
            onWrite(bytes);
        }
        return {};
    }
    void readInto(QByteArray& held) override {
        held.append(pending_);
        pending_.clear();
    }

    // Delivers one piece of received bytes through the receive event.
    void deliver(const QByteArray& piece) {
        pending_ = piece;
        if (onReceive) {
            onReceive(static_cast<int>(piece.size()));
        }
    }
    void deliverHex(const char* hex) { deliver(QByteArray::fromHex(hex)); }
    // Bytes that come on a line whose port keeps quiet below the reader's low-water mark, as a
    // socket with SO_RCVLOWAT or a tty with VMIN does: they wait, and the receive event comes
    // once as many as the mark asks for are there.
    void arrive(const QByteArray& bytes) {
        pending_ += bytes;
        if (pending_.size() >= lowWater && onReceive) {
            onReceive(static_cast<int>(pending_.size()));
        }
    }
    void awaitBytes(int count) override { lowWater = count; }
    // Bytes that came and wait below the mark.
    qsizetype waiting() const { return pending_.size(); }
    void lose(const QString& error) {
        if (onLost) {
            onLost(error);
        }
    }

    QByteArray lastWrite() const { return writes.empty() ? QByteArray() : writes.back(); }

    QString openError;
    // When set, every write on the open port fails with this text.
    QString writeError;
    QString openedName;
    std::vector<QByteArray> writes;
    int closeCount = 0;
    // The reader's low-water mark: the bytes it awaits before it can take a frame.
    int lowWater = 1;
    // Called after each write, e.g. to answer like a device would.
    std::function<void(const QByteArray&)> onWrite;

  private:
    bool open_ = false;
    QByteArray pending_;
};

}  // namespace tarvik::testing
