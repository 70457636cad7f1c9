/*
 * Joins the printers whose names give the same key into one row, then gives each remaining printer
 * its first history. keyPrintersByName groups and orders the rows; mergePrinter moves what belongs
 * to a later printer to the earliest seen one, deletes its row and gathers the values to keep in
 * memory, which the final UPDATE writes. Records are read as history 1 and a first history is
 * added for every printer, so this has to run before printers have histories, inside the caller's
 * transaction.
 */
#include "store/printer_merge.h"

#include <QDateTime>
#include <algorithm>
#include <map>
#include <vector>

#include "store/printer_histories.h"
#include "store/printer_name_key.h"
#include "store/record_conflicts.h"
#include "store/record_rows.h"
#include "store/sql_time.h"

namespace tarvik {

namespace {

struct PrinterRow {
    qint64 id = 0;
    QString name;
    QString port;
    QString note;
    QDateTime firstSeen;
    QDateTime lastSeen;
    // The start of its last run (invalid: none).
    QDateTime lastRun;
};

// Ordered by id, so that the later stable sort leaves printers with equal first_seen in id order.
std::vector<PrinterRow> printerRows(SqlTransaction& transaction) {
    QSqlQuery rows = transaction.run(QStringLiteral(
        "SELECT p.id, p.name, p.port, p.note, p.first_seen, p.last_seen, (SELECT MAX(r.started) "
        "FROM harvest_runs r WHERE r.printer_id = p.id) FROM printers p ORDER BY p.id"));
    std::vector<PrinterRow> printers;
    while (rows.next()) {
        printers.push_back({rows.value(0).toLongLong(), rows.value(1).toString(),
                            rows.value(2).toString(), rows.value(3).toString(),
                            momentFrom(rows.value(4)), momentFrom(rows.value(5)),
                            momentFrom(rows.value(6))});
    }
    return printers;
}

// The records of one kind that a printer holds in history 1 (all it holds before histories).
template <typename Record>
std::vector<std::pair<Record, qint64>> recordsOf(SqlTransaction& transaction, qint64 printerId) {
    QSqlQuery rows = transaction.run(
        QStringLiteral("SELECT %1, run_id FROM %2 WHERE printer_id = ? AND history = 1")
            .arg(recordColumns<Record>(), RecordRows<Record>::table()),
        {printerId});
    // run_id follows the columns of recordColumns, counted from 0: with 4 value columns those fill
    // 0 to 9 and run_id is 10. The 6 must change if the number of the other columns does.
    const int runColumn = 6 + int(RecordRows<Record>::valueColumns().size());
    std::vector<std::pair<Record, qint64>> records;
    while (rows.next()) {
        records.push_back({RecordRows<Record>::from(rows), rows.value(runColumn).toLongLong()});
    }
    return records;
}

// The other printer's records of one kind to the kept one: those it lacks move, those it holds
// alike go, those it holds otherwise go and are stored as its conflicts.
template <typename Record>
void moveRecords(SqlTransaction& transaction, qint64 kept, qint64 other) {
    const QString table = RecordRows<Record>::table();
    std::map<int, Record> held;
    for (const auto& [record, run] : recordsOf<Record>(transaction, kept)) {
        held.emplace(record.number, record);
    }
    // differing holds pointers into this vector, so it must stay alive and unchanged until
    // storeConflicts returns.
    const auto theirs = recordsOf<Record>(transaction, other);
    std::vector<DifferingRecord<Record>> differing;
    for (const auto& [record, run] : theirs) {
        const auto at = held.find(record.number);
        if (at != held.end() && !(at->second == record)) {
            differing.push_back({run, &record});
        }
    }
    // If the kept printer holds 1 to 3 and the other 2 to 5, then 4 and 5 move here while 2 and 3
    // stay under the other id. The DELETE below drops those two, after a differing one was stored
    // as a conflict from its copy in memory.
    transaction.run(QStringLiteral("UPDATE %1 SET printer_id = ? WHERE printer_id = ? AND NOT "
                                   "EXISTS (SELECT 1 FROM %1 k WHERE k.printer_id = ? AND "
                                   "k.history = %1.history AND k.number = %1.number)")
                        .arg(table),
                    {kept, other, kept});
    storeConflicts<Record>(transaction, kept, 1, differing);
    transaction.run(QStringLiteral("DELETE FROM %1 WHERE printer_id = ?").arg(table), {other});
}

// Makes `other` part of `kept`, whose row takes the name, port and note harvested last.
void mergePrinter(SqlTransaction& transaction, PrinterRow& kept, const PrinterRow& other) {
    // These rows move before the printer's own row is deleted, so none of them is left with its
    // id. printer_histories is not listed, as its rows are added only after the merges.
    for (const char* table : {"harvest_runs", "state_snapshots", "conductor_totals", "record_gaps",
                              "record_conflicts"}) {
        transaction.run(QStringLiteral("UPDATE %1 SET printer_id = ? WHERE printer_id = ?")
                            .arg(QLatin1String(table)),
                        {kept.id, other.id});
    }
    moveRecords<DailyReportRecord>(transaction, kept.id, other.id);
    moveRecords<TicketRecord>(transaction, kept.id, other.id);
    transaction.run(QStringLiteral("DELETE FROM printers WHERE id = ?"), {other.id});
    // kept.lastRun moves along with the name, so a third printer is measured against the newest
    // run so far: runs on the 1st, 5th and 3rd leave the second printer's name. A printer without
    // runs replaces nothing, and on a tie the kept values stay.
    if (other.lastRun.isValid() && (!kept.lastRun.isValid() || other.lastRun > kept.lastRun)) {
        kept.name = other.name;
        kept.port = other.port;
        kept.note = other.note;
        kept.lastRun = other.lastRun;
    }
    // Judged apart from the last run, as the latest sighting may belong to another printer than
    // the latest run.
    if (other.lastSeen.isValid() && (!kept.lastSeen.isValid() || other.lastSeen > kept.lastSeen)) {
        kept.lastSeen = other.lastSeen;
    }
}

// The printer's lowest-numbered record of a kind, if it holds one.
template <typename Record>
std::optional<Record> lowestRecord(SqlTransaction& transaction, qint64 printerId) {
    QSqlQuery row = transaction.run(
        QStringLiteral("SELECT %1 FROM %2 WHERE printer_id = ? ORDER BY number LIMIT 1")
            .arg(recordColumns<Record>(), RecordRows<Record>::table()),
        {printerId});
    return row.next() ? std::optional<Record>(RecordRows<Record>::from(row)) : std::nullopt;
}

// The local day of first sight serves when neither record has a valid stamp. Run id 0 is stored as
// NULL, since no run found this history.
void addFirstHistory(SqlTransaction& transaction, const PrinterRow& printer) {
    const auto report = lowestRecord<DailyReportRecord>(transaction, printer.id);
    const auto ticket = lowestRecord<TicketRecord>(transaction, printer.id);
    const QDate began = beganOn(report ? &*report : nullptr, ticket ? &*ticket : nullptr,
                                printer.firstSeen.toLocalTime().date());
    addHistory(transaction, printer.id, 1, printer.firstSeen, began, HistoryReason::First, 0);
}

}  // namespace

void keyPrintersByName(SqlTransaction& transaction) {
    // By key, the printers in the order they were first seen (the row id breaks a tie).
    std::map<QString, std::vector<PrinterRow>> byKey;
    for (PrinterRow& printer : printerRows(transaction)) {
        byKey[printerNameKey(printer.name)].push_back(std::move(printer));
    }
    for (auto& [key, printers] : byKey) {
        std::stable_sort(
            printers.begin(), printers.end(),
            [](const PrinterRow& a, const PrinterRow& b) { return a.firstSeen < b.firstSeen; });
        // A group has at least one row, so front() exists; it is the earliest seen, which is why
        // first_seen needs no update.
        PrinterRow& kept = printers.front();
        for (size_t i = 1; i < printers.size(); ++i) {
            mergePrinter(transaction, kept, printers[i]);
        }
        // Needed for a printer without duplicates too, as its name_key is set here.
        transaction.run(
            QStringLiteral("UPDATE printers SET name = ?, name_key = ?, port = ?, "
                           "note = ?, last_seen = ? WHERE id = ?"),
            {kept.name, key, kept.port, kept.note, momentValue(kept.lastSeen), kept.id});
        addFirstHistory(transaction, kept);
    }
}

}  // namespace tarvik
