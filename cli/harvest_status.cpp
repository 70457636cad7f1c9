#include "cli/harvest_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/harvest_plan.h"

namespace tarvik::cli {

namespace {

QString listOrNone(const std::vector<int>& numbers) {
    return numbers.empty() ? QStringLiteral("nema") : numberList(numbers);
}

QString statusLine(const PrinterStatus& p) {
    QString run = QStringLiteral("poslednja berba nije radjena");
    if (p.lastRun.isValid()) {
        run = QStringLiteral("poslednja berba %1 %2")
                  .arg(p.lastRun.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       p.lastOutcome);
        if (!p.lastMessage.isEmpty()) {
            run += QStringLiteral(" (%1)").arg(p.lastMessage.simplified());
        }
    }
    // A printer whose numbering started again: the history the numbers below are of.
    if (p.history > 1) {
        run += QStringLiteral("; istorija %1 od %2")
                   .arg(p.history)
                   .arg(p.historyBegan.toString(Qt::ISODate));
    }
    return QStringLiteral(
               "%1: %2; izvestaji do %3, karte do %4; praznine: izvestaji %5, karte %6; "
               "sukobi: izvestaji %7, karte %8")
        .arg(p.printer, run)
        .arg(p.held.lastReport)
        .arg(p.held.lastTicket)
        .arg(listOrNone(p.openReportGaps), listOrNone(p.openTicketGaps),
             listOrNone(p.reportConflicts), listOrNone(p.ticketConflicts));
}

QByteArray statusJson(const PrinterStatus& p) {
    const QJsonObject record{
        {QStringLiteral("printer"), p.printer},
        {QStringLiteral("port"), p.port},
        {QStringLiteral("note"), p.note},
        {QStringLiteral("last_run"),
         p.lastRun.isValid() ? QJsonValue(p.lastRun.toUTC().toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("outcome"), p.lastOutcome},
        {QStringLiteral("message"), p.lastMessage},
        {QStringLiteral("history"), p.history},
        {QStringLiteral("history_began"), p.historyBegan.isValid()
                                              ? QJsonValue(p.historyBegan.toString(Qt::ISODate))
                                              : QJsonValue()},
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

QStringList harvestStatusLines(const std::vector<PrinterStatus>& printers, bool json) {
    QStringList lines;
    for (const PrinterStatus& p : printers) {
        lines << (json ? QString::fromUtf8(statusJson(p)) : statusLine(p));
    }
    return lines;
}

}  // namespace tarvik::cli
