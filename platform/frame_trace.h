#pragma once

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <functional>

namespace tarvik {

// The logging category of the frame trace: QT_LOGGING_RULES="tarvik.link.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)

class TransactionEngine;

// The frame trace of one program: every frame in and out, re-sends, give-ups, cancels, junk
// and the port's opening, closing and loss, one line each with a millisecond time stamp. Lines
// go to the logging category, to the trace file and to a live listener (the trace window).
class FrameTrace {
  public:
    // Opens (replacing) the trace file; the empty text on success, else the reason.
    QString openFile(const QString& path);
    // Whether anybody takes the lines; nothing is formatted otherwise.
    bool active() const { return file_.isOpen() || onLine || lcLink().isDebugEnabled(); }

    // A frame; `out` is the direction from the program to the printer.
    void frame(const QString& port, bool out, const QByteArray& bytes);
    // Bytes that are no frame (junk before a frame, an unrecognised remainder).
    void junk(const QString& port, const QByteArray& bytes);
    void note(const QString& port, const QString& text);

    // Traces the engine's re-sends, give-ups, cancels and discards under the port's label.
    void watch(const QString& port, TransactionEngine& engine);

    std::function<void(const QString&)> onLine;

  private:
    void line(const QString& port, const QString& text);

    QFile file_;
};

}  // namespace tarvik
