#include "cli/holding_serial_port.h"

namespace tarvik::cli {

HoldingSerialPort::HoldingSerialPort(SerialPort& wire) : wire_(wire) {
    // The client's handlers are looked up at each event, so they may be set or replaced after
    // construction.
    wire_.onReceive = [this](int count) {
        if (onReceive) {
            onReceive(count);
        }
    };
    wire_.onLost = [this](const QString& error) {
        if (onLost) {
            onLost(error);
        }
    };
}

QString HoldingSerialPort::open(const QString& name) {
    return wire_.open(name);
}

void HoldingSerialPort::close() {
    wire_.close();
}

bool HoldingSerialPort::isOpen() const {
    return wire_.isOpen();
}

QString HoldingSerialPort::write(const QByteArray& bytes) {
    if (held_) {
        // Taken out and cleared before the call, so that the callback can set a new hold without
        // losing it.
        const auto held = std::move(held_);
        held_ = nullptr;
        held();
        return {};
    }
    return wire_.write(bytes);
}

void HoldingSerialPort::readInto(QByteArray& held) {
    wire_.readInto(held);
}

void HoldingSerialPort::awaitBytes(int count) {
    wire_.awaitBytes(count);
}

void HoldingSerialPort::holdNextWrite(std::function<void()> held) {
    held_ = std::move(held);
}

}  // namespace tarvik::cli
