/*
 * Stands between the engine and a real port, passing each call on and noting openings, closings,
 * losses and frames in the trace. Received bytes are traced when readInto fetches them, not when
 * onReceive announces them. The wire and the trace are held by reference and must outlive this
 * object.
 */
#include "platform/traced_serial_port.h"

#include "link/frame_splitter.h"

namespace tarvik {

TracedSerialPort::TracedSerialPort(SerialPort& wire, FrameTrace& trace, QString label)
    : wire_(wire), trace_(trace), label_(std::move(label)) {
    // This takes over the wire's callbacks, so users set theirs on this object; they are looked up
    // at each event and may be set later.
    wire_.onReceive = [this](int count) {
        if (onReceive) {
            onReceive(count);
        }
    };
    wire_.onLost = [this](const QString& error) {
        trace_.note(label_, QStringLiteral("veza sa portom prekinuta: ") + error);
        if (onLost) {
            onLost(error);
        }
    };
}

QString TracedSerialPort::open(const QString& name) {
    // Half a frame left from the previous connection would otherwise be joined to the first bytes
    // of this one.
    pending_.clear();
    const QString error = wire_.open(name);
    trace_.note(label_, error.isEmpty() ? QStringLiteral("port otvoren: ") + name
                                        : QStringLiteral("port nije otvoren: ") + error);
    return error;
}

void TracedSerialPort::close() {
    if (wire_.isOpen()) {
        wire_.close();
        trace_.note(label_, QStringLiteral("port zatvoren"));
    }
}

bool TracedSerialPort::isOpen() const {
    return wire_.isOpen();
}

QString TracedSerialPort::write(const QByteArray& bytes) {
    const QString error = wire_.write(bytes);
    ++writes_;
    // A failed write is counted and traced too, with the note on its failure following the frame.
    trace_.frame(label_, true, bytes);
    if (!error.isEmpty()) {
        trace_.note(label_, QStringLiteral("upis nije uspeo: ") + error);
    }
    return error;
}

void TracedSerialPort::readInto(QByteArray& held) {
    const qsizetype before = held.size();
    wire_.readInto(held);
    if (trace_.active() && held.size() > before) {
        // held may already contain bytes: if it grows from 10 to 25, only the last 15 are traced.
        traceReceived(held.mid(before));
    }
}

void TracedSerialPort::awaitBytes(int count) {
    wire_.awaitBytes(count);
}

// Traced frame by frame, cut as the engine cuts them.
void TracedSerialPort::traceReceived(const QByteArray& piece) {
    pending_ += piece;
    splitFrames(
        pending_, [this](const QByteArray& frame) { trace_.frame(label_, false, frame); },
        [this](const QByteArray& bytes) { trace_.junk(label_, bytes); });
}

}  // namespace tarvik
