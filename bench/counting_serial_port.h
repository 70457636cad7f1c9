/*
 * Stands between a caller and a real port, relaying calls inward and the port's two callbacks
 * outward, and tallies bytes as they pass through write and readInto.
 */
#pragma once

#include "window/serial_port.h"

namespace tarvik::bench {

// Passes everything through to the real port and counts the bytes each way.
class CountingSerialPort : public SerialPort {
  public:
    // Takes over both callbacks of `inner`; they look up this object's own handlers when fired, so
    // those may be set later.
    explicit CountingSerialPort(SerialPort& inner) : inner_(inner) {
        inner_.onReceive = [this](int count) {
            if (onReceive) {
                onReceive(count);
            }
        };
        inner_.onLost = [this](const QString& error) {
            if (onLost) {
                onLost(error);
            }
        };
    }

    QString open(const QString& name) override { return inner_.open(name); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    QString write(const QByteArray& bytes) override {
        // Counts the bytes handed over, whatever the inner port returns.
        written += bytes.size();
        return inner_.write(bytes);
    }
    void readInto(QByteArray& held) override {
        // `held` may already contain bytes, so only its growth counts: from 10 to 14 adds 4.
        const qsizetype before = held.size();
        inner_.readInto(held);
        read += held.size() - before;
    }
    void awaitBytes(int count) override { inner_.awaitBytes(count); }

    long long written = 0;
    long long read = 0;

  private:
    SerialPort& inner_;
};

}  // namespace tarvik::bench
