#include "platform/traced_serial_port.h"

#include <span>

#include "link/frame.h"
#include "link/reply_recognition.h"

namespace tarvik {

TracedSerialPort::TracedSerialPort(SerialPort& wire, FrameTrace& trace, QString label)
    : wire_(wire), trace_(trace), label_(std::move(label)) {
    wire_.onReceive = [this](int count) {
        if (onReceive) {
            onReceive(count);
        }
    };
    wire_.onLost = [this](const QString& error) {
        trace_.note(label_, QStringLiteral("port lost: ") + error);
        if (onLost) {
            onLost(error);
        }
    };
}

QString TracedSerialPort::open(const QString& name) {
    pending_.clear();
    tried_ = 0;
    const QString error = wire_.open(name);
    trace_.note(label_, error.isEmpty() ? QStringLiteral("port opened: ") + name
                                        : QStringLiteral("port not opened: ") + error);
    return error;
}

void TracedSerialPort::close() {
    if (wire_.isOpen()) {
        wire_.close();
        trace_.note(label_, QStringLiteral("port closed"));
    }
}

bool TracedSerialPort::isOpen() const {
    return wire_.isOpen();
}

QString TracedSerialPort::write(const QByteArray& bytes) {
    const QString error = wire_.write(bytes);
    ++writes_;
    trace_.frame(label_, true, bytes);
    if (!error.isEmpty()) {
        trace_.note(label_, QStringLiteral("write failed: ") + error);
    }
    return error;
}

QByteArray TracedSerialPort::readAll() {
    QByteArray piece = wire_.readAll();
    if (trace_.active()) {
        traceReceived(piece);
    }
    return piece;
}

void TracedSerialPort::traceReceived(const QByteArray& piece) {
    pending_ += piece;
    while (!pending_.isEmpty()) {
        if (static_cast<uint8_t>(pending_[0]) != FrameStart) {
            qsizetype start = pending_.indexOf(static_cast<char>(FrameStart));
            if (start < 0) {
                start = pending_.size();
            }
            trace_.junk(label_, pending_.first(start));
            pending_.remove(0, start);
            tried_ = 0;
            continue;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(pending_.constData());
        qsizetype complete = 0;
        for (qsizetype n = std::max<qsizetype>(tried_ + 1, 4);
             n <= std::min<qsizetype>(pending_.size(), FrameCapacity); ++n) {
            if (recogniseReply(std::span(bytes, static_cast<size_t>(n)))) {
                complete = n;
                break;
            }
        }
        if (complete == 0) {
            tried_ = pending_.size();
            if (pending_.size() >= FrameCapacity) {
                trace_.junk(label_, pending_);
                pending_.clear();
                tried_ = 0;
            }
            return;
        }
        trace_.frame(label_, false, pending_.first(complete));
        pending_.remove(0, complete);
        tried_ = 0;
    }
}

}  // namespace tarvik
