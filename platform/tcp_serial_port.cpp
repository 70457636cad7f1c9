/*
 * Carries the printer's bytes over a TCP socket, using the same open, write, read and close calls
 * as a local serial port. Output goes straight to the descriptor, and only what the system does
 * not take at once passes through the socket's own buffer. Input is announced by onReceive and
 * fetched by readInto, which also collects bytes that a low-water mark keeps from being announced.
 * open_, not the socket's state, decides whether the port counts as open, so a dropped connection
 * stays open until its queued report has run.
 */
#include "platform/tcp_serial_port.h"

#include <QMetaObject>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>

#include <sys/socket.h>

#include "link/frame.h"
#include "platform/port_error_text.h"
#include "platform/read_waiting.h"

namespace tarvik {

namespace {

const QString Scheme = QStringLiteral("tcp://");
const QString NotOpenText = QStringLiteral("Port nije otvoren");
const QString LostText = QStringLiteral("Veza sa portom je prekinuta.");

}  // namespace

TcpSerialPort::TcpSerialPort() {
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
        if (onReceive) {
            receiving_ = true;
            const auto done = qScopeGuard([this] { receiving_ = false; });
            onReceive(static_cast<int>(socket_.bytesAvailable()));
        }
    });
    QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] { onDisconnected(); });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_,
                     [this](QAbstractSocket::SocketError error) {
                         // Other errors count as a loss only if they leave the socket unconnected.
                         // One drop can arrive both here and through disconnected; the queued
                         // report sorts that out.
                         if (error == QAbstractSocket::RemoteHostClosedError ||
                             socket_.state() == QAbstractSocket::UnconnectedState) {
                             onDisconnected();
                         }
                     });
}

TcpSerialPort::~TcpSerialPort() {
    // No callbacks into a form that may already be gone.
    socket_.disconnect();
    socket_.abort();
}

bool TcpSerialPort::handles(const QString& name) {
    return name.trimmed().startsWith(Scheme, Qt::CaseInsensitive);
}

QString TcpSerialPort::open(const QString& name) {
    if (open_) {
        close();
    }
    const QUrl url(name.trimmed(), QUrl::StrictMode);
    const int port = url.port();
    if (!url.isValid() || url.scheme().compare(QStringLiteral("tcp"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty() || port <= 0 || !url.path().isEmpty()) {
        return QStringLiteral("Neispravan naziv mreznog porta: %1 (ocekuje se tcp://HOST:PORT)")
            .arg(name.trimmed());
    }
    socket_.abort();
    socket_.connectToHost(url.host(), static_cast<quint16>(port));
    // Blocks for up to ConnectTimeoutMs. open_ is still false here, so a failed attempt is told
    // only through the returned text, not through onLost.
    if (!socket_.waitForConnected(ConnectTimeoutMs)) {
        const QString error = networkErrorText(socket_.error());
        socket_.abort();
        return QStringLiteral("Veza sa %1 nije uspostavljena: %2").arg(name.trimmed(), error);
    }
    // Each request goes out at once, not gathered with the next.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    lowWater_ = 1;
    ++session_;
    open_ = true;
    return {};
}

void TcpSerialPort::close() {
    if (!open_) {
        return;
    }
    // Cleared before the socket is touched: abort() below emits disconnected, and onDisconnected()
    // must find the port closed or it would queue a loss for a deliberate close.
    open_ = false;
    lowWater_ = 1;
    ++session_;
    // A request written just before closing (the leave request on exit) must still go out.
    socket_.flush();
    if (socket_.bytesToWrite() > 0) {
        socket_.waitForBytesWritten(500);
    }
    socket_.abort();
}

bool TcpSerialPort::isOpen() const {
    return open_;
}

QString TcpSerialPort::write(const QByteArray& bytes) {
    if (!open_ || socket_.state() != QAbstractSocket::ConnectedState) {
        return NotOpenText;
    }
    // Straight to the socket when nothing waits before it: the socket's own buffered writer
    // would watch the line for writing, and stop watching it, around every request.
    const qsizetype sent =
        socket_.bytesToWrite() == 0
            ? writeWhatFits(static_cast<int>(socket_.socketDescriptor()), bytes, true)
            : 0;
    if (sent < 0) {
        return systemErrorText(errno);
    }
    if (sent == bytes.size()) {
        return {};
    }
    // If 60 of 100 bytes were sent, the last 40 are buffered here; a full output buffer gives 0,
    // and all 100 are.
    const QByteArray rest = bytes.mid(sent);
    if (socket_.write(rest) != rest.size()) {
        return networkErrorText(socket_.error());
    }
    socket_.flush();
    return {};
}

void TcpSerialPort::readInto(QByteArray& held) {
    appendWaiting(socket_, held);
    // The socket's own buffer is emptied first, so the older bytes come first in held.
    if (lowWater_ > 1 && !receiving_) {
        appendHeldBack(static_cast<int>(socket_.socketDescriptor()), held);
    }
}

void TcpSerialPort::awaitBytes(int count) {
    const int mark = std::clamp(count, 1, FrameCapacity);
    if (!open_ || mark == lowWater_) {
        return;
    }
    const auto fd = static_cast<int>(socket_.socketDescriptor());
    // lowWater_ changes only when the system accepts the mark, so it keeps matching the descriptor
    // and a refused mark is tried again on the next call.
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &mark, sizeof mark) == 0) {
        lowWater_ = mark;
    }
}

void TcpSerialPort::onDisconnected() {
    if (!open_) {
        return;
    }
    // Reported later, on its own, so it never runs inside a receive or write in progress.
    QMetaObject::invokeMethod(
        &socket_,
        [this, session = session_] {
            // A loss queued in session 3 is dropped after a close and reopen, which make it 5. A
            // second report of the same drop ends here too, since close() below has run.
            if (session != session_ || !open_) {
                return;
            }
            if (onLost) {
                onLost(LostText);
            }
            close();
        },
        Qt::QueuedConnection);
}

}  // namespace tarvik
