#include "platform/qt_serial_port.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>
#include <algorithm>

#include "platform/port_error_text.h"
#include "platform/read_waiting.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik {

namespace {

const QString NotOpenText = QStringLiteral("Port nije otvoren");
// How often bytes held back by a full output buffer are offered to the line again.
constexpr int BackPressureRetryMs = 5;

}  // namespace

QtSerialPort::QtSerialPort() {
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] {
        if (onReceive) {
            receiving_ = true;
            const auto done = qScopeGuard([this] { receiving_ = false; });
            onReceive(static_cast<int>(port_.bytesAvailable()));
        }
    });
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { onError(error); });
    backPressure_.setInterval(BackPressureRetryMs);
    QObject::connect(&backPressure_, &QTimer::timeout, &port_,
                     [this] { writeWhenTheLineTakesIt(); });
}

QtSerialPort::~QtSerialPort() {
    // No callbacks into a form that may already be gone.
    port_.disconnect();
    if (port_.isOpen()) {
        port_.close();
    }
}

QString QtSerialPort::open(const QString& name) {
    if (port_.isOpen()) {
        close();
    }
    // A full path (/dev/pts/5, a /dev/serial/by-id/... link) is used as it stands.
    name_ = name.trimmed();
    port_.setPortName(name_);
    port_.setBaudRate(QSerialPort::Baud57600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    openFailure_ = PortFailure::Other;
    if (!port_.open(QIODevice::ReadWrite)) {
        openFailure_ = portFailure(portSystemPath(name), port_.error());
        const QString text = portErrorText(name, openFailure_, serialErrorText(port_.error()));
        port_.clearError();
        return text;
    }
    // Pseudo-terminals and some adapters have no modem lines; that is no reason to fail.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    lowWater_ = 1;
    if (::tcgetattr(static_cast<int>(port_.handle()), &settings_) != 0) {
        // Without the settings at hand no mark is set: every byte is told.
        lowWater_ = NoLowWater;
    }
    ++session_;
    lossQueued_ = false;
    lineLost_ = false;
    return {};
}

void QtSerialPort::close() {
    if (!port_.isOpen()) {
        return;
    }
    // QSerialPort writes from its own buffer on the event loop; a request written just before
    // closing (the leave request on exit) must still reach the line.
    if (!lineLost_) {
        port_.flush();
        if (port_.bytesToWrite() > 0) {
            port_.waitForBytesWritten(500);
        }
    }
    backPressure_.stop();
    port_.close();
    port_.clearError();
    ++session_;
    lossQueued_ = false;
    lineLost_ = false;
}

bool QtSerialPort::isOpen() const {
    return port_.isOpen();
}

QString QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen()) {
        return NotOpenText;
    }
    // A request goes to the line at once, straight from here when nothing waits before it: the
    // printer's answer cannot start before its last byte has left, and the port's own buffered
    // writer would cost another turn of the event loop for each request.
    const qsizetype written = port_.bytesToWrite() == 0
                                  ? writeWhatFits(static_cast<int>(port_.handle()), bytes, false)
                                  : 0;
    if (written < 0) {
        return systemErrorText(errno);
    }
    if (written == bytes.size()) {
        return {};
    }
    // What a full output buffer did not take waits in the port's writer.
    const QByteArray rest = bytes.mid(written);
    if (port_.write(rest) != rest.size()) {
        const QString error = serialErrorText(port_.error());
        port_.clearError();
        return error;
    }
    port_.flush();
    return {};
}

void QtSerialPort::readInto(QByteArray& held) {
    appendWaiting(port_, held);
    if (lowWater_ > 1 && !receiving_) {
        appendHeldBack(static_cast<int>(port_.handle()), held);
    }
}

// VMIN holds at most 255; a longer rest is awaited in two steps.
void QtSerialPort::awaitBytes(int count) {
    const int mark = std::clamp(count, 1, 255);
    if (!port_.isOpen() || lowWater_ == NoLowWater || mark == lowWater_) {
        return;
    }
    termios settings = settings_;
    if (mark > 1) {
        settings.c_cc[VMIN] = static_cast<cc_t>(mark);
        settings.c_cc[VTIME] = 0;
    }
    if (::tcsetattr(static_cast<int>(port_.handle()), TCSANOW, &settings) == 0) {
        lowWater_ = mark;
    }
}

// Offers the bytes still waiting to the line until it has taken them all.
void QtSerialPort::writeWhenTheLineTakesIt() {
    if (!port_.isOpen() || port_.bytesToWrite() == 0) {
        backPressure_.stop();
        return;
    }
    port_.clearError();
    port_.flush();
}

// Whether the device node itself is gone (an unplugged USB adapter).
bool QtSerialPort::deviceGone() const {
    const QString path = port_.portName().startsWith(QLatin1Char('/'))
                             ? port_.portName()
                             : QStringLiteral("/dev/") + port_.portName();
    return !QFileInfo::exists(path);
}

// Whether the line's other end has hung up (a closed pseudo-terminal, a dropped connection).
bool QtSerialPort::hungUp() const {
    pollfd line{static_cast<int>(port_.handle()), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // An unplugged adapter gives a resource error. A line whose other end went away gives a
    // read error on every turn of the event loop; a read error without a hang-up is left
    // alone. Either way a lost line is reported once and the port closed, so it stops
    // signalling.
    const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (!lost || !port_.isOpen() || lossQueued_) {
        return;
    }
    lossQueued_ = true;
    const bool resource = error == QSerialPort::ResourceError;
    // After a hang-up the port's error text is a stale one from elsewhere; say what happened.
    const QString text =
        resource ? portLostText(name_) : QStringLiteral("Veza sa portom je prekinuta.");
    // Reported later, on its own, so it never runs inside a receive or write in progress.
    QMetaObject::invokeMethod(
        &port_,
        [this, text, resource, session = session_] {
            if (session != session_ || !port_.isOpen()) {
                return;
            }
            lossQueued_ = false;
            if (!hungUp() && (!resource || !deviceGone())) {
                // A full output buffer reports itself as a resource error too: the line is
                // there, it is only slower than the writes. Wait and write the rest.
                if (resource) {
                    port_.clearError();
                    backPressure_.start();
                }
                return;
            }
            lineLost_ = true;
            if (onLost) {
                onLost(text);
            }
            if (port_.isOpen()) {
                close();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace tarvik
