#include "platform/frame_trace.h"

#include <QTime>

#include "link/command_names.h"
#include "link/transaction_engine.h"

namespace tarvik {

Q_LOGGING_CATEGORY(lcLink, "tarvik.link", QtInfoMsg)

QString FrameTrace::openFile(const QString& path) {
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return file_.errorString();
    }
    return {};
}

void FrameTrace::frame(const QString& port, bool out, const QByteArray& bytes) {
    if (!active()) {
        return;
    }
    const uint8_t code = bytes.size() > 1 ? static_cast<uint8_t>(bytes[1]) : 0;
    line(port, QStringLiteral("%1 %2 %3 %4: %5")
                   .arg(out ? QStringLiteral("->") : QStringLiteral("<-"),
                        QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper(),
                        commandName(code), QString::number(bytes.size()),
                        QString::fromLatin1(bytes.toHex(' ').toUpper())));
}

void FrameTrace::junk(const QString& port, const QByteArray& bytes) {
    if (active()) {
        line(port, QStringLiteral("<- junk %1: %2")
                       .arg(QString::number(bytes.size()),
                            QString::fromLatin1(bytes.toHex(' ').toUpper())));
    }
}

void FrameTrace::note(const QString& port, const QString& text) {
    if (active()) {
        line(port, QStringLiteral("== ") + text);
    }
}

void FrameTrace::watch(const QString& port, TransactionEngine& engine) {
    engine.linkEvent.connect([this, port](LinkEvent event, const QByteArray& bytes) {
        if (!active()) {
            return;
        }
        QString what;
        switch (event) {
            case LinkEvent::Answered:
                return;  // the frame itself is traced where it was received
            case LinkEvent::Resent:
                what = QStringLiteral("re-send");
                break;
            case LinkEvent::GaveUp:
                what = QStringLiteral("give-up");
                break;
            case LinkEvent::Cancelled:
                what = QStringLiteral("cancel");
                break;
            case LinkEvent::Junk:
                what = QStringLiteral("junk");
                break;
            case LinkEvent::Discarded:
                what = QStringLiteral("discarded");
                break;
            case LinkEvent::Barrier:
                what = QStringLiteral("barrier");
                break;
        }
        note(port, QStringLiteral("%1 %2: %3")
                       .arg(what, QString::number(bytes.size()),
                            QString::fromLatin1(bytes.toHex(' ').toUpper())));
    });
}

void FrameTrace::line(const QString& port, const QString& text) {
    const QString stamped = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                            QLatin1Char(' ') +
                            (port.isEmpty() ? QString() : port + QLatin1Char(' ')) + text;
    qCDebug(lcLink).noquote() << stamped;
    if (file_.isOpen()) {
        file_.write(stamped.toUtf8() + '\n');
        file_.flush();
    }
    if (onLine) {
        onLine(stamped);
    }
}

}  // namespace tarvik
