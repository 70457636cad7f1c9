#include "store/harvest_status.h"

#include <algorithm>
#include <map>

#include "store/printer_histories.h"
#include "store/printer_name_key.h"
#include "store/record_rows.h"
#include "store/run_attention.h"
#include "store/sql_statement.h"
#include "store/sql_time.h"

namespace tarvik {

namespace {

// The newest history of the printer of the row "p"'s id, or of "g" below.
#define TARVIK_CURRENT_HISTORY(row) \
    "(SELECT MAX(x.history) FROM printer_histories x WHERE x.printer_id = " row ".printer_id)"

// Each printer with its current history (NULL columns when it has none), the newest numbers
// held in it, its last run and its last run that stored a harvest.
const char* const kPrinters =
    "SELECT p.id, p.name, p.port, p.note, h.history, h.began, "
    "(SELECT MAX(d.number) FROM daily_reports d WHERE d.printer_id = p.id "
    "AND d.history = h.history), "
    "(SELECT MAX(t.number) FROM tickets t WHERE t.printer_id = p.id AND t.history = h.history), "
    "r.started, r.outcome, r.message, c.started, c.attention FROM printers p "
    "LEFT JOIN printer_histories h ON h.printer_id = p.id AND h.history = (SELECT "
    "MAX(x.history) FROM printer_histories x WHERE x.printer_id = p.id) "
    "LEFT JOIN harvest_runs r ON r.id = (SELECT l.id FROM harvest_runs l WHERE l.printer_id = "
    "p.id ORDER BY l.started DESC, l.id DESC LIMIT 1) "
    // The last run that stored a harvest.
    "LEFT JOIN harvest_runs c ON c.id = (SELECT l.id FROM harvest_runs l WHERE l.printer_id = "
    "p.id AND l.outcome = 'success' ORDER BY l.started DESC, l.id DESC LIMIT 1)";

// The gaps of each printer's current history that no record of that history has filled since.
const char* const kOpenGaps =
    "SELECT DISTINCT g.printer_id, g.kind, g.number FROM record_gaps g "
    "WHERE g.history = " TARVIK_CURRENT_HISTORY("g") " "
    "AND NOT (g.kind = 'report' AND EXISTS (SELECT 1 FROM daily_reports d "
    "WHERE d.printer_id = g.printer_id AND d.history = g.history AND d.number = g.number)) "
    "AND NOT (g.kind = 'ticket' AND EXISTS (SELECT 1 FROM tickets t "
    "WHERE t.printer_id = g.printer_id AND t.history = g.history AND t.number = g.number)) "
    "ORDER BY g.printer_id, g.kind, g.number";

const char* const kConflicts =
    "SELECT DISTINCT g.printer_id, g.kind, g.number FROM record_conflicts g "
    "WHERE g.history = " TARVIK_CURRENT_HISTORY("g") " "
    "ORDER BY g.printer_id, g.kind, g.number";

#undef TARVIK_CURRENT_HISTORY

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

// The record of the number in the printer's history, if it is held.
template <typename Record>
std::optional<Record> heldRecord(QSqlDatabase& database, qint64 printerId, int history,
                                 int number) {
    QSqlQuery row = runStatement(
        database,
        QStringLiteral("SELECT %1 FROM %2 WHERE printer_id = ? AND history = ? AND number = ?")
            .arg(recordColumns<Record>(), RecordRows<Record>::table()),
        {printerId, history, number});
    return row.next() ? std::optional<Record>(RecordRows<Record>::from(row)) : std::nullopt;
}

}  // namespace

std::vector<PrinterStatus> readStatus(SqlTransaction& transaction) {
    std::vector<PrinterStatus> printers;
    std::vector<qint64> ids;
    QSqlQuery rows = transaction.run(QLatin1String(kPrinters));
    while (rows.next()) {
        PrinterStatus status;
        ids.push_back(rows.value(0).toLongLong());
        status.printer = rows.value(1).toString();
        status.port = rows.value(2).toString();
        status.note = rows.value(3).toString();
        status.history = rows.value(4).toInt();
        status.historyBegan = dayFrom(rows.value(5));
        status.held.history = status.history;
        status.held.lastReport = rows.value(6).toInt();
        status.held.lastTicket = rows.value(7).toInt();
        status.lastRun = momentFrom(rows.value(8));
        status.lastOutcome = rows.value(9).toString();
        status.lastMessage = rows.value(10).toString();
        status.lastCompleted = momentFrom(rows.value(11));
        status.attention = attentionFromColumn(rows.value(12).toString());
        printers.push_back(status);
    }
    std::map<qint64, PrinterStatus*> byId;
    for (size_t i = 0; i < printers.size(); ++i) {
        byId[ids[i]] = &printers[i];
    }
    QSqlQuery gaps = transaction.run(QLatin1String(kOpenGaps));
    addNumbers(gaps, byId, &PrinterStatus::openReportGaps, &PrinterStatus::openTicketGaps);
    QSqlQuery conflicts = transaction.run(QLatin1String(kConflicts));
    addNumbers(conflicts, byId, &PrinterStatus::reportConflicts, &PrinterStatus::ticketConflicts);
    // By name as the program compares texts, as the export lists them, the same on both
    // databases (whose collations differ).
    std::sort(printers.begin(), printers.end(),
              [](const PrinterStatus& a, const PrinterStatus& b) { return a.printer < b.printer; });
    return printers;
}

HeldNumbers readHeld(QSqlDatabase& database, const QString& printer) {
    QSqlQuery id =
        runStatement(database, QStringLiteral("SELECT id FROM printers WHERE name_key = ?"),
                     {printerNameKey(printer)});
    HeldNumbers held;
    if (!id.next()) {
        return held;
    }
    const qint64 printerId = id.value(0).toLongLong();
    QSqlQuery row = runStatement(database, QLatin1String(kCurrentHistoryQuery), {printerId});
    if (!row.next()) {
        return held;
    }
    const CurrentHistory current = currentHistoryFrom(row);
    held.history = current.history;
    held.lastReport = current.lastReport;
    held.lastTicket = current.lastTicket;
    if (held.lastReport > 0) {
        held.report =
            heldRecord<DailyReportRecord>(database, printerId, held.history, held.lastReport);
    }
    if (held.lastTicket > 0) {
        held.ticket = heldRecord<TicketRecord>(database, printerId, held.history, held.lastTicket);
    }
    return held;
}

}  // namespace tarvik
