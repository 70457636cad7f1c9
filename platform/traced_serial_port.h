#pragma once

#include <QByteArray>

#include "platform/frame_trace.h"
#include "window/serial_port.h"

namespace tarvik {

// A port that passes everything to another and writes the frames both ways to the trace. The
// received pieces are cut into frames by the engine's own recognition, so each reply is one
// line however it arrived.
class TracedSerialPort : public SerialPort {
  public:
    TracedSerialPort(SerialPort& wire, FrameTrace& trace, QString label);

    QString open(const QString& name) override;
    void close() override;
    bool isOpen() const override;
    QString write(const QByteArray& bytes) override;
    void readInto(QByteArray& held) override;
    void awaitBytes(int count) override;

    // How many writes (requests and re-sends) went to the line since it was made.
    int writes() const { return writes_; }

  private:
    void traceReceived(const QByteArray& piece);

    SerialPort& wire_;
    FrameTrace& trace_;
    QString label_;
    // Received bytes not yet traced as a frame.
    QByteArray pending_;
    int writes_ = 0;
};

}  // namespace tarvik
