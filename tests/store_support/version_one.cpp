/*
 * Builds a database as schema version 1 left it and fills it with harvests by plain SQL, without
 * the program's own store. The constructor creates the version table, runs the first migration and
 * records it; store() then adds a run with its records, gaps, state and totals. Table names,
 * columns and values come from the shared record descriptions, so one template serves reports and
 * tickets. Rows that refer to a printer or a run are written after the row they refer to.
 */
#include "tests/store_support/version_one.h"

#include <gtest/gtest.h>

#include <set>

#include "store/record_rows.h"
#include "store/schema.h"
#include "store/sql_time.h"

namespace tarvik::testing {

namespace {

// The records of one kind, skipping those the printer holds, and the gaps of the range.
template <typename Record>
void storeRecords(RawDatabase& raw, qint64 printer, qint64 run, const std::vector<Record>& records,
                  NumberRange range) {
    using Rows = RecordRows<Record>;
    // The two ids lead both here and in the bound values below; the rest relies on
    // insertedColumns() and recordValues() using the same order.
    const QStringList columns =
        QStringList{QStringLiteral("printer_id"), QStringLiteral("run_id")} +
        insertedColumns<Record>();
    // A number the printer already holds keeps its first row, and the new one is dropped without
    // an error. The question marks are made from the column count, so three columns give "?, ?,
    // ?".
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
            .arg(Rows::table(), columns.join(QStringLiteral(", ")),
                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // Holds every number this harvest read, also those whose insert was skipped, so a record
    // already held is not taken for a gap.
    std::set<int> read;
    for (const Record& record : records) {
        raw.run(insert, QVariantList{printer, run} + recordValues(record));
        read.insert(record.number);
    }
    // Both ends count: a range of 1 to 5 with records 1, 2, 4 and 5 gives the gap 3. A range whose
    // end is below its start gives none.
    for (int number = range.from; number <= range.to; ++number) {
        if (!read.contains(number)) {
            raw.run(QStringLiteral("INSERT INTO record_gaps (run_id, printer_id, kind, number) "
                                   "VALUES (?, ?, ?, ?)"),
                    {run, printer, Rows::kind(), number});
        }
    }
}

}  // namespace

VersionOneDatabase::VersionOneDatabase(const QString& url) : raw_(url) {
    // Without a connection even postgresql() would follow a null pointer, so nothing is built.
    if (!raw_.isOpen()) {
        return;
    }
    // Everything below assumes that the list of migrations begins with version 1.
    const Migration& first = migrations().front();
    EXPECT_EQ(first.version, 1);
    const bool postgresql = raw_.postgresql();
    // The version table is not among the migration's statements, so it is made here; {moment} is
    // filled in for the kind of database.
    raw_.run(
        dialectText("CREATE TABLE schema_version (version INTEGER PRIMARY KEY, description "
                    "TEXT NOT NULL, applied {moment} NOT NULL)",
                    postgresql));
    for (const char* statement : first.statements) {
        raw_.run(dialectText(statement, postgresql));
    }
    raw_.run(QStringLiteral("INSERT INTO schema_version (version, description, applied) VALUES "
                            "(1, ?, '2025-01-01 00:00:00.000Z')"),
             {QString::fromLatin1(first.description)});
}

qint64 VersionOneDatabase::store(const PrinterHarvest& harvest) {
    QVariant printer =
        raw_.value(QStringLiteral("SELECT id FROM printers WHERE name = ?"), {harvest.printer});
    // A missing row reads as a null value, which here means that the printer is new. RETURNING
    // then gives its id in the same statement.
    if (printer.isNull()) {
        printer =
            raw_.value(QStringLiteral("INSERT INTO printers (name, port, note, first_seen) "
                                      "VALUES (?, ?, ?, ?) RETURNING id"),
                       {harvest.printer, harvest.port, harvest.note, momentValue(harvest.started)});
    }
    // Runs for new and known printers alike, so the port, note and last_seen follow the latest
    // harvest while first_seen stays.
    raw_.run(QStringLiteral("UPDATE printers SET port = ?, note = ?, last_seen = ? WHERE id = ?"),
             {harvest.port, harvest.note, momentValue(harvest.ended), printer});
    // The run comes before its records because each of them carries its id.
    const qint64 run =
        raw_.value(QStringLiteral("INSERT INTO harvest_runs (printer_id, started, ended, outcome) "
                                  "VALUES (?, ?, ?, 'success') RETURNING id"),
                   {printer, momentValue(harvest.started), momentValue(harvest.ended)})
            .toLongLong();
    storeRecords(raw_, printer.toLongLong(), run, harvest.reports, harvest.reportRange);
    storeRecords(raw_, printer.toLongLong(), run, harvest.tickets, harvest.ticketRange);
    const StateSnapshot& s = harvest.state;
    // The values must follow the columns exactly: the ids and counters, the article reset stamp,
    // the turnover reset stamp, then the grand total. The question marks are written out, so a
    // change in the stamps' columns has to be followed here.
    raw_.run(QStringLiteral("INSERT INTO state_snapshots (run_id, printer_id, taken, report, "
                            "tickets_in_period, tickets_in_all, last_ticket, %1, %2, grand_total) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(stampColumns(QStringLiteral("article_reset")).join(QStringLiteral(", ")),
                      stampColumns(QStringLiteral("turnover_reset")).join(QStringLiteral(", "))),
             QVariantList{run, printer, momentValue(harvest.started), s.report, s.ticketsInPeriod,
                          qint64(s.ticketsInAll), s.lastTicket} +
                 stampValues(s.articleReset) + stampValues(s.turnoverReset) +
                 QVariantList{qint64(s.grandTotal)});
    for (const ConductorTotals& c : harvest.conductors) {
        raw_.run(QStringLiteral("INSERT INTO conductor_totals (run_id, printer_id, conductor, "
                                "quantity, amount) VALUES (?, ?, ?, ?, ?)"),
                 {run, printer, c.conductor, c.quantity, qint64(c.amount)});
    }
    return run;
}

}  // namespace tarvik::testing
