/*
 * Answers what the database holds per printer, either for one name or for the whole list.
 * readStatus() first builds one entry per printer row, then hands gap and conflict numbers to
 * those entries through a map from row id to entry, and sorts last. Both functions share the same
 * column text for the newest numbers, where MAX over no rows gives NULL and is read as 0.
 */
#include "store/harvest_status.h"

#include <algorithm>
#include <map>

#include "store/sql_statement.h"
#include "store/sql_time.h"

namespace tarvik {

namespace {

// The newest report and ticket held for the printer row "p".
const char* const kHeldColumns =
    "(SELECT MAX(d.number) FROM daily_reports d WHERE d.printer_id = p.id), "
    "(SELECT MAX(t.number) FROM tickets t WHERE t.printer_id = p.id)";

// The numbers of one kind from rows of (printer id, kind, number), in order.
void addNumbers(QSqlQuery& rows, std::map<qint64, PrinterStatus*>& byId,
                std::vector<int> PrinterStatus::*reports,
                std::vector<int> PrinterStatus::*tickets) {
    // The queries order by number within printer and kind, so appending keeps each list ascending.
    // A kind other than "report" counts as a ticket.
    while (rows.next()) {
        const auto at = byId.find(rows.value(0).toLongLong());
        if (at == byId.end()) {
            continue;
        }
        const bool report = rows.value(1).toString() == QLatin1String("report");
        (at->second->*(report ? reports : tickets)).push_back(rows.value(2).toInt());
    }
}

}  // namespace

std::vector<PrinterStatus> readStatus(SqlTransaction& transaction) {
    std::vector<PrinterStatus> printers;
    // Runs parallel to `printers`: ids[i] is the row id of printers[i], which PrinterStatus itself
    // does not carry.
    std::vector<qint64> ids;
    // The LEFT JOIN keeps a printer without runs, whose run columns are then NULL. Of two runs
    // started at the same moment the one with the higher id counts as last. %1 expands to two
    // columns, so the run's values begin at index 6.
    QSqlQuery rows = transaction.run(
        QStringLiteral("SELECT p.id, p.name, p.port, p.note, %1, r.started, r.outcome, r.message "
                       "FROM printers p LEFT JOIN harvest_runs r ON r.id = (SELECT l.id FROM "
                       "harvest_runs l WHERE l.printer_id = p.id ORDER BY l.started DESC, l.id "
                       "DESC LIMIT 1)")
            .arg(QLatin1String(kHeldColumns)));
    while (rows.next()) {
        PrinterStatus status;
        ids.push_back(rows.value(0).toLongLong());
        status.printer = rows.value(1).toString();
        status.port = rows.value(2).toString();
        status.note = rows.value(3).toString();
        status.held.lastReport = rows.value(4).toInt();
        status.held.lastTicket = rows.value(5).toInt();
        status.lastRun = momentFrom(rows.value(6));
        status.lastOutcome = rows.value(7).toString();
        status.lastMessage = rows.value(8).toString();
        printers.push_back(status);
    }
    // The map points into `printers`, so that vector must neither grow nor be reordered until both
    // addNumbers() calls are done. Sorting earlier would hand one printer's gaps to another.
    std::map<qint64, PrinterStatus*> byId;
    for (size_t i = 0; i < printers.size(); ++i) {
        byId[ids[i]] = &printers[i];
    }
    // A gap row stays in the table after the record arrives; it is filtered out here instead. If
    // two runs both missed report 57, it is listed once, and no longer once daily_reports holds 57
    // for that printer.
    QSqlQuery gaps = transaction.run(
        QStringLiteral("SELECT DISTINCT g.printer_id, g.kind, g.number FROM record_gaps g "
                       "WHERE NOT (g.kind = 'report' AND EXISTS (SELECT 1 FROM daily_reports d "
                       "WHERE d.printer_id = g.printer_id AND d.number = g.number)) "
                       "AND NOT (g.kind = 'ticket' AND EXISTS (SELECT 1 FROM tickets t "
                       "WHERE t.printer_id = g.printer_id AND t.number = g.number)) "
                       "ORDER BY g.printer_id, g.kind, g.number"));
    addNumbers(gaps, byId, &PrinterStatus::openReportGaps, &PrinterStatus::openTicketGaps);
    QSqlQuery conflicts = transaction.run(
        QStringLiteral("SELECT DISTINCT printer_id, kind, number FROM record_conflicts "
                       "ORDER BY printer_id, kind, number"));
    addNumbers(conflicts, byId, &PrinterStatus::reportConflicts, &PrinterStatus::ticketConflicts);
    // By name as the program compares texts, as the export lists them, the same on both
    // databases (whose collations differ).
    std::sort(printers.begin(), printers.end(),
              [](const PrinterStatus& a, const PrinterStatus& b) { return a.printer < b.printer; });
    return printers;
}

HeldNumbers readHeld(QSqlDatabase& database, const QString& printer) {
    QSqlQuery query = runStatement(database,
                                   QStringLiteral("SELECT %1 FROM printers p WHERE p.name = ?")
                                       .arg(QLatin1String(kHeldColumns)),
                                   {printer});
    HeldNumbers held;
    // An unknown name gives no row and leaves the zeros; a known printer without records gives one
    // row of NULLs, which also read as 0.
    if (query.next()) {
        held.lastReport = query.value(0).toInt();
        held.lastTicket = query.value(1).toInt();
    }
    return held;
}

}  // namespace tarvik
