#pragma once

#include <functional>

#include "window/serial_port.h"

namespace tarvik::cli {

// A port that passes everything to another, except that it can hold back the next write: that
// request never reaches the line, so the printer does not act on it. An interrupted job lets
// the exchange under way end and stops before the next request.
class HoldingSerialPort : public SerialPort {
  public:
    explicit HoldingSerialPort(SerialPort& wire);

    QString open(const QString& name) override;
    void close() override;
    bool isOpen() const override;
    QString write(const QByteArray& bytes) override;
    void readInto(QByteArray& held) override;
    void awaitBytes(int count) override;

    // The next write is held back and `held` is called instead (from within that write).
    void holdNextWrite(std::function<void()> held);
    void release() { held_ = nullptr; }

  private:
    SerialPort& wire_;
    std::function<void()> held_;
};

}  // namespace tarvik::cli
