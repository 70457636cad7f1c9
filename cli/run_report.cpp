/*
 * Turns the state of the printer jobs into text for people and for programs: a live progress block
 * on stderr, a final table, and a JSON record per job. The progress block redraws itself with
 * terminal escape sequences and remembers how many lines it last drew, which draw and print both
 * rely on to find its top. The table and the record are built from the jobs alone and leave the
 * printing to the caller.
 */
#include "cli/run_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace tarvik::cli {

namespace {

// Counts QChars, the unit in which QString::arg pads, so cells padded to this width line up. An
// empty list gives 0.
int widest(const QStringList& cells) {
    qsizetype width = 0;
    for (const QString& cell : cells) {
        width = std::max(width, cell.size());
    }
    return static_cast<int>(width);
}

// Complete records come first, then files, partly written records and the summary: "A" written and
// "B" partly gives "A, B (delimicno)". A job with none of these gets "-".
QString writtenCell(const PrinterJob& job) {
    QStringList parts = job.written() + job.files();
    for (const QString& part : job.partlyWritten()) {
        parts << part + QStringLiteral(" (delimicno)");
    }
    if (!job.resultSummary().isEmpty()) {
        parts << job.resultSummary();
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

// The outcome column: what went wrong, or what a person must look at.
QString outcomeCell(const PrinterJob& job) {
    switch (job.status()) {
        case Success:
            return QStringLiteral("uspesno");
        case NeedsAttention:
            // simplified() folds line breaks into spaces, so a message of several lines still
            // fills a single table row.
            return QStringLiteral("uspesno; paznja: ") + job.message().simplified();
        default:
            return job.message().simplified();
    }
}

}  // namespace

// The label width is measured once here, while the jobs are held by reference: the list must
// outlive this object.
Progress::Progress(const Jobs& jobs, bool shown) : jobs_(jobs), shown_(shown) {
    QStringList labels;
    for (const auto& job : jobs_) {
        labels << job->label();
    }
    labelWidth_ = widest(labels);
}

void Progress::draw() {
    if (!shown_) {
        return;
    }
    if (drawn_ > 0) {
        // Goes back up to the first progress line. The check for 0 matters because terminals take
        // a move of 0 lines as 1.
        std::fprintf(stderr, "\033[%dA", drawn_);
    }
    for (const auto& job : jobs_) {
        QString line =
            QStringLiteral("%1  %2  ").arg(job->label(), -labelWidth_).arg(job->stepLabel(), -10);
        if (job->finished()) {
            const bool ended = job->status() == Success || job->status() == NeedsAttention;
            line += ended ? QStringLiteral("gotovo") : QStringLiteral("greska");
        } else if (job->stepExpected() > 0) {
            // The count is capped at the expected total: 12 done of 10 shows as 10/10.
            line += QStringLiteral("%1/%2")
                        .arg(std::min(job->stepDone(), job->stepExpected()))
                        .arg(job->stepExpected());
        }
        // The line is cleared before it is written, so a shorter text leaves no tail of the longer
        // one before it.
        std::fprintf(stderr, "\033[K%s\n", line.toLocal8Bit().constData());
    }
    drawn_ = static_cast<int>(jobs_.size());
}

void Progress::print(const QString& text) {
    if (shown_ && drawn_ > 0) {
        std::fprintf(stderr, "\033[%dA", drawn_);
        // The cursor already stands at the top of the block; without this reset, draw() would move
        // up again and overwrite the text just printed. With three progress lines and one line of
        // text, the text replaces the first and the block is redrawn below it.
        drawn_ = 0;
    }
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        std::fprintf(stderr, "%s%s\n", shown_ ? "\033[K" : "", line.toLocal8Bit().constData());
    }
    if (shown_) {
        draw();
    }
}

QStringList summaryTable(const Jobs& jobs) {
    QStringList labels{QStringLiteral("port")};
    QStringList written{QStringLiteral("upisano")};
    for (const auto& job : jobs) {
        labels << job->label();
        written << writtenCell(*job);
    }
    // Entry 0 of both lists is the heading, so it counts towards the column width, and job i
    // stands at entry i + 1.
    const int labelWidth = widest(labels);
    const int writtenWidth = widest(written);
    QStringList lines{QStringLiteral("%1  %2  %3  %4")
                          .arg(labels[0], -labelWidth)
                          .arg(QStringLiteral("status"), -6)
                          .arg(written[0], -writtenWidth)
                          .arg(QStringLiteral("ishod"))};
    for (size_t i = 0; i < jobs.size(); ++i) {
        const PrinterJob& job = *jobs[i];
        const qsizetype row = static_cast<qsizetype>(i) + 1;
        lines << QStringLiteral("%1  %2  %3  %4")
                     .arg(labels[row], -labelWidth)
                     .arg(static_cast<int>(job.status()), -6)
                     .arg(written[row], -writtenWidth)
                     .arg(outcomeCell(job));
    }
    return lines;
}

QByteArray jsonRecord(const PrinterJob& job, const QString& command) {
    QJsonObject record{
        {QStringLiteral("label"), job.label()},
        {QStringLiteral("port"), job.portName()},
        {QStringLiteral("note"), job.fleetNote()},
        {QStringLiteral("command"), command},
        {QStringLiteral("outcome"), job.outcome()},
        {QStringLiteral("status"), static_cast<int>(job.status())},
        {QStringLiteral("message"), job.status() == Success ? QString() : job.message()},
        {QStringLiteral("notes"), QJsonArray::fromStringList(job.notes())},
        {QStringLiteral("written"), QJsonArray::fromStringList(job.written())},
        {QStringLiteral("partly_written"), QJsonArray::fromStringList(job.partlyWritten())},
        {QStringLiteral("files"), QJsonArray::fromStringList(job.files())},
        {QStringLiteral("lines"), QJsonArray::fromStringList(job.lines())},
    };
    // Inserted last: a result field whose key equals one of the keys above replaces that value.
    for (auto field = job.resultFields().begin(); field != job.resultFields().end(); ++field) {
        record.insert(field.key(), field.value());
    }
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

}  // namespace tarvik::cli
