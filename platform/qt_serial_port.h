#pragma once

#include <QSerialPort>
#include <QTimer>

#include <termios.h>

#include "platform/port_error_text.h"
#include "window/serial_port.h"

namespace tarvik {

// The line to the printer over QSerialPort: 57600 baud, 8 data bits, no parity, one stop bit,
// no flow control, DTR and RTS off. Received bytes and a vanished line are reported on the
// user-interface thread; a vanished line is reported once and the port closed.
class QtSerialPort : public SerialPort {
  public:
    QtSerialPort();
    ~QtSerialPort() override;

    QString open(const QString& name) override;
    void close() override;
    bool isOpen() const override;
    QString write(const QByteArray& bytes) override;
    void readInto(QByteArray& held) override;
    void awaitBytes(int count) override;

    QSerialPort& device() { return port_; }
    // Why the last open failed (Other after one that succeeded).
    PortFailure openFailure() const { return openFailure_; }

  private:
    void onError(QSerialPort::SerialPortError error);
    bool hungUp() const;
    bool deviceGone() const;
    void writeWhenTheLineTakesIt();

    QSerialPort port_;
    // Retries the bytes a full output buffer did not take.
    QTimer backPressure_;
    // The name the port was opened under, for messages.
    QString name_;
    // Counts opens and closes, so a loss queued for an earlier opening is not reported.
    unsigned session_ = 0;
    bool lossQueued_ = false;
    // The line went away: nothing more can be written to it.
    bool lineLost_ = false;
    // The line's settings as opened, and its low-water mark: with VTIME 0, poll reports the
    // line readable only once VMIN bytes are there.
    termios settings_{};
    static constexpr int NoLowWater = 0;
    int lowWater_ = 1;
    // Within the read event: the port's buffer has just taken every byte the system held.
    bool receiving_ = false;
    PortFailure openFailure_ = PortFailure::Other;
};

}  // namespace tarvik
