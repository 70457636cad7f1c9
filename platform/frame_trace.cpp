/*
 * Turns traffic and link events into trace entries and hands them to whoever listens. The public
 * calls build an Entry only while the trace is active, and add() passes it on: as a text line to
 * the log, the file and the live listener, and unformatted to the queue of recent entries.
 * lineOf() makes the text for both paths, so a line asked for later reads the same as it did live.
 */
#include "platform/frame_trace.h"

#include <QDateTime>

#include "link/command_names.h"
#include "link/transaction_engine.h"

namespace tarvik {

// Debug lines are off by default, so the log alone does not make the trace active.
Q_LOGGING_CATEGORY(lcLink, "tarvik.link", QtInfoMsg)

namespace {

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

}  // namespace

QString FrameTrace::openFile(const QString& path) {
    // QFile takes a new name only while closed. If the new file cannot be opened, the trace goes
    // on without one.
    file_.close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return file_.errorString();
    }
    return {};
}

void FrameTrace::keepRecent(int lines) {
    // A negative count means none. Going from 5 kept entries to 3 drops the two oldest at once.
    keep_ = std::max(0, lines);
    while (static_cast<int>(recent_.size()) > keep_) {
        recent_.pop_front();
    }
}

QStringList FrameTrace::recentLines() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(recent_.size()));
    for (const Entry& entry : recent_) {
        lines << lineOf(entry);
    }
    return lines;
}

void FrameTrace::frame(const QString& port, bool out, const QByteArray& bytes) {
    if (active()) {
        add({QDateTime::currentMSecsSinceEpoch(), port, out ? Kind::Out : Kind::In, bytes, {}});
    }
}

void FrameTrace::junk(const QString& port, const QByteArray& bytes) {
    if (active()) {
        add({QDateTime::currentMSecsSinceEpoch(), port, Kind::Junk, bytes, {}});
    }
}

void FrameTrace::note(const QString& port, const QString& text) {
    if (active()) {
        add({QDateTime::currentMSecsSinceEpoch(), port, Kind::Note, {}, text});
    }
}

void FrameTrace::watch(const QString& port, TransactionEngine& engine) {
    // The connection holds a plain pointer to this trace, which must therefore outlive the
    // engine's events; the port label is copied.
    engine.linkEvent.connect([this, port](LinkEvent event, const QByteArray& bytes) {
        if (!active()) {
            return;
        }
        QString what;
        switch (event) {
            case LinkEvent::Answered:
                return;  // the frame itself is traced where it was received
            case LinkEvent::Resent:
                what = QStringLiteral("ponovno slanje");
                break;
            case LinkEvent::GaveUp:
                what = QStringLiteral("odustajanje");
                break;
            case LinkEvent::Cancelled:
                what = QStringLiteral("prekid");
                break;
            case LinkEvent::Junk:
                what = QStringLiteral("visak");
                break;
            case LinkEvent::Discarded:
                what = QStringLiteral("odbaceno");
                break;
            case LinkEvent::Barrier:
                what = QStringLiteral("barijera");
                break;
            case LinkEvent::SendFailed:
                what = QStringLiteral("slanje nije uspelo");
                break;
        }
        note(port,
             QStringLiteral("%1 %2: %3").arg(what, QString::number(bytes.size()), hex(bytes)));
    });
}

void FrameTrace::add(Entry entry) {
    if (takesText()) {
        const QString line = lineOf(entry);
        qCDebug(lcLink).noquote() << line;
        if (file_.isOpen()) {
            file_.write(line.toUtf8() + '\n');
            // Flushed line by line, so the file can be followed live and the last lines survive a
            // crash of the program.
            file_.flush();
        }
        // Runs before the entry joins recent_, so recentLines() called from the listener does not
        // hold this line yet.
        if (onLine) {
            onLine(line);
        }
    }
    if (keep_ > 0) {
        // keepRecent() never leaves more than keep_ entries, so dropping one is enough to make
        // room.
        if (static_cast<int>(recent_.size()) == keep_) {
            recent_.pop_front();
        }
        recent_.push_back(std::move(entry));
    }
}

QString FrameTrace::lineOf(const Entry& entry) {
    QString text;
    switch (entry.kind) {
        case Kind::Out:
        case Kind::In: {
            // The command code is the frame's second byte; a shorter frame shows 00. Code 10
            // becomes "a", is padded to "0a" and is printed as "0A".
            const uint8_t code = entry.bytes.size() > 1 ? static_cast<uint8_t>(entry.bytes[1]) : 0;
            text =
                QStringLiteral("%1 %2 %3 %4: %5")
                    .arg(entry.kind == Kind::Out ? QStringLiteral("->") : QStringLiteral("<-"),
                         QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper(),
                         commandName(code), QString::number(entry.bytes.size()), hex(entry.bytes));
            break;
        }
        case Kind::Junk:
            text = QStringLiteral("<- visak %1: %2")
                       .arg(QString::number(entry.bytes.size()), hex(entry.bytes));
            break;
        case Kind::Note:
            text = QStringLiteral("== ") + entry.text;
            break;
    }
    // The time is the one stored when the entry was made, not the time of formatting.
    const QString time =
        QDateTime::fromMSecsSinceEpoch(entry.at).time().toString(QStringLiteral("HH:mm:ss.zzz"));
    return time + QLatin1Char(' ') +
           (entry.port.isEmpty() ? QString() : entry.port + QLatin1Char(' ')) + text;
}

}  // namespace tarvik
