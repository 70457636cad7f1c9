#pragma once

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace tarvik {

// The logging category of the frame trace: QT_LOGGING_RULES="tarvik.link.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)

class TransactionEngine;

// The frame trace of one program: every frame in and out, re-sends, give-ups, cancels, junk
// and the port's opening, closing and loss, one line each with a millisecond time stamp. Lines
// go to the logging category, to the trace file and to a live listener (the trace window), and
// the last ones are kept for a listener that comes later.
class FrameTrace {
  public:
    // Opens (replacing) the trace file; the empty text on success, else the reason.
    QString openFile(const QString& path);
    // Keeps the last `lines` lines from now on (0: none). They are kept as they came and made
    // into text only when asked for.
    void keepRecent(int lines);
    // The lines kept, oldest first.
    QStringList recentLines() const;
    // Whether anybody takes the lines; nothing is traced otherwise.
    bool active() const { return keep_ > 0 || takesText(); }

    // A frame; `out` is the direction from the program to the printer.
    void frame(const QString& port, bool out, const QByteArray& bytes);
    // Bytes that are no frame (junk before a frame, an unrecognised remainder).
    void junk(const QString& port, const QByteArray& bytes);
    void note(const QString& port, const QString& text);

    // Traces the engine's re-sends, give-ups, cancels and discards under the port's label.
    void watch(const QString& port, TransactionEngine& engine);

    std::function<void(const QString&)> onLine;

  private:
    enum class Kind { Out, In, Junk, Note };
    struct Entry {
        qint64 at;  // milliseconds since the epoch
        QString port;
        Kind kind;
        QByteArray bytes;
        QString text;
    };
    void add(Entry entry);
    // Whether anybody takes the lines as text now (the file, the listener, the log).
    bool takesText() const { return file_.isOpen() || onLine || lcLink().isDebugEnabled(); }
    static QString lineOf(const Entry& entry);

    QFile file_;
    int keep_ = 0;
    std::deque<Entry> recent_;
};

}  // namespace tarvik
