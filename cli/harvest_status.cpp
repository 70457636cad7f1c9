#include "cli/harvest_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "cli/attention.h"
#include "cli/harvest_plan.h"
#include "cli/printer_job.h"

namespace tarvik::cli {

namespace {

// An empty list becomes a word, so that the sentence has no blank slot; 5, 6, 7, 12 becomes "5-7,
// 12".
QString listOrNone(const std::vector<int>& numbers) {
    return numbers.empty() ? QStringLiteral("nema") : numberList(numbers);
}

QString localText(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonValue utcValue(const QDateTime& moment) {
    return moment.isValid() ? QJsonValue(moment.toUTC().toString(Qt::ISODate)) : QJsonValue();
}

// The last run, and beside a run that stored nothing the last one that did.
QString runsText(const PrinterStatus& p) {
    if (!p.lastRun.isValid()) {
        return QStringLiteral("poslednja berba nije radjena");
    }
    QString run = QStringLiteral("poslednja berba %1 %2").arg(localText(p.lastRun), p.lastOutcome);
    if (!p.lastMessage.isEmpty()) {
        run += QStringLiteral(" (%1)").arg(p.lastMessage.simplified());
    }
    if (p.lastOutcome != QLatin1String(outcomeName(Success))) {
        run += p.lastCompleted.isValid()
                   ? QStringLiteral("; poslednja uspesna berba %1").arg(localText(p.lastCompleted))
                   : QStringLiteral("; uspesne berbe jos nije bilo");
    }
    // A printer whose numbering started again: the history the numbers below are of.
    if (p.history > 1) {
        run += QStringLiteral("; istorija %1 od %2")
                   .arg(p.history)
                   .arg(p.historyBegan.toString(Qt::ISODate));
    }
    return run;
}

QString statusLine(const PrinterStatus& p) {
    QString line = QStringLiteral(
                       "%1: %2; izvestaji do %3, karte do %4; praznine: izvestaji %5, karte %6; "
                       "sukobi: izvestaji %7, karte %8")
                       .arg(p.printer, runsText(p))
                       .arg(p.held.lastReport)
                       .arg(p.held.lastTicket)
                       .arg(listOrNone(p.openReportGaps), listOrNone(p.openTicketGaps),
                            listOrNone(p.reportConflicts), listOrNone(p.ticketConflicts));
    if (!p.attention.empty()) {
        line += QStringLiteral("; paznja: ") + attentionText(p.attention);
    }
    return line;
}

QByteArray statusJson(const PrinterStatus& p) {
    const QJsonObject record{
        {QStringLiteral("printer"), p.printer},
        {QStringLiteral("port"), p.port},
        {QStringLiteral("note"), p.note},
        {QStringLiteral("last_run"), utcValue(p.lastRun)},
        {QStringLiteral("outcome"), p.lastOutcome},
        {QStringLiteral("message"), p.lastMessage},
        {QStringLiteral("history"), p.history},
        {QStringLiteral("history_began"), p.historyBegan.isValid()
                                              ? QJsonValue(p.historyBegan.toString(Qt::ISODate))
                                              : QJsonValue()},
        {QStringLiteral("last_completed"), utcValue(p.lastCompleted)},
        {QStringLiteral("attention"), attentionJson(p.attention)},
        {QStringLiteral("last_report"), p.held.lastReport},
        {QStringLiteral("last_ticket"), p.held.lastTicket},
        {QStringLiteral("open_report_gaps"), numbersJson(p.openReportGaps)},
        {QStringLiteral("open_ticket_gaps"), numbersJson(p.openTicketGaps)},
        {QStringLiteral("report_conflicts"), numbersJson(p.reportConflicts)},
        {QStringLiteral("ticket_conflicts"), numbersJson(p.ticketConflicts)},
    };
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

}  // namespace

bool anyNeedsAttention(const std::vector<PrinterStatus>& printers) {
    return std::any_of(printers.begin(), printers.end(),
                       [](const PrinterStatus& p) { return !p.attention.empty(); });
}

QStringList harvestStatusLines(const std::vector<PrinterStatus>& printers, bool json) {
    QStringList lines;
    for (const PrinterStatus& p : printers) {
        lines << (json ? QString::fromUtf8(statusJson(p)) : statusLine(p));
    }
    return lines;
}

}  // namespace tarvik::cli
