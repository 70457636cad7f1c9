/*
 * Writes one printer's harvest, or a run without records, inside a transaction the caller opens
 * and commits. The printer row comes first and then the run row, because the ids they return go
 * into the rows written after them. Reports and tickets pass through the same template, which
 * compares what was read with what is held and sorts it into new records, gaps and conflicts. A
 * held record is never overwritten. The counts go into the run row at the end, when they are
 * known.
 */
#include "store/harvest_writer.h"

#include <map>
#include <set>

#include "store/record_rows.h"
#include "store/row_insert.h"
#include "store/sql_time.h"

namespace tarvik {

namespace {

// What storing one kind of record did.
struct KindStored {
    int added = 0;
    // Ascending, as the asked range is walked upwards.
    std::vector<int> gaps;
    // Distinct numbers in ascending order, including those whose differing values an earlier run
    // had already stored.
    std::vector<int> conflicts;
};

// Qt SQL binds a null QString as NULL; the text columns hold "" for nothing.
QString text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// Expects a statement ending in RETURNING id. Throwing when no row comes back keeps a made-up id
// out of the rows that would refer to it.
qint64 returnedId(QSqlQuery& query) {
    if (!query.next()) {
        throw SqlFailure(QSqlError(QStringLiteral("no key returned")));
    }
    return query.value(0).toLongLong();
}

// The printer's row, created or brought up to date; a NULL `seen` keeps the last one.
qint64 upsertPrinter(SqlTransaction& transaction, const QString& name, const QString& port,
                     const QString& note, const QDateTime& first, const QDateTime& seen) {
    // first_seen is missing from the update list on purpose: a known printer keeps the moment it
    // was first stored with, while port and note take the latest values. RETURNING gives the id in
    // both cases, inserted or updated.
    QSqlQuery query = transaction.run(
        QStringLiteral("INSERT INTO printers (name, port, note, first_seen, last_seen) "
                       "VALUES (?, ?, ?, ?, ?) ON CONFLICT (name) DO UPDATE SET "
                       "port = excluded.port, note = excluded.note, "
                       "last_seen = COALESCE(excluded.last_seen, printers.last_seen) "
                       "RETURNING id"),
        {name, text(port), text(note), momentValue(first), momentValue(seen)});
    return returnedId(query);
}

qint64 insertRun(SqlTransaction& transaction, qint64 printerId, const QDateTime& started,
                 const QDateTime& ended, const QString& outcome, const QString& message) {
    QSqlQuery query = transaction.run(
        QStringLiteral("INSERT INTO harvest_runs (printer_id, started, ended, outcome, message) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING id"),
        {printerId, momentValue(started), momentValue(ended), outcome, text(message)});
    return returnedId(query);
}

QString columnList(const QStringList& columns) {
    return columns.join(QStringLiteral(", "));
}

// "number", the stamp's five bytes and the kind's values: the columns RecordRows reads from.
template <typename Record>
QString recordColumns() {
    // Takes the first five stamp columns, while insertedColumns() takes all of them: what is
    // written for a stamp goes beyond what is needed to read it back.
    return columnList(QStringList{QStringLiteral("number")} +
                      stampColumns(QStringLiteral("stamp")).mid(0, 5) +
                      RecordRows<Record>::valueColumns());
}

template <typename Record>
QVariantList recordValues(const Record& record) {
    // The order must match insertedColumns(): number, stamp, then the kind's own values. Callers
    // put their id columns in front of both lists alike.
    return QVariantList{record.number} + stampValues(record.stamp) +
           RecordRows<Record>::values(record);
}

template <typename Record>
QStringList insertedColumns() {
    return QStringList{QStringLiteral("number")} + stampColumns(QStringLiteral("stamp")) +
           RecordRows<Record>::valueColumns();
}

// The conflicts stored before for numbers from `lowest` to `highest`.
template <typename Record>
std::multimap<int, Record> storedConflicts(SqlTransaction& transaction, qint64 printerId,
                                           int lowest, int highest) {
    // Filtered by kind because reports and tickets share this table and their numbers may
    // coincide. A multimap holds the result, since one number can have several differing versions.
    QSqlQuery query = transaction.run(QStringLiteral("SELECT %1 FROM record_conflicts WHERE "
                                                     "printer_id = ? AND kind = ? AND number "
                                                     "BETWEEN ? AND ?")
                                          .arg(recordColumns<Record>()),
                                      {printerId, RecordRows<Record>::kind(), lowest, highest});
    std::multimap<int, Record> stored;
    while (query.next()) {
        const Record record = RecordRows<Record>::from(query);
        stored.emplace(record.number, record);
    }
    return stored;
}

// The records of one kind: those not held are inserted, those held alike skipped, those held
// otherwise stored as conflicts (unless the same values were stored as one before); numbers
// of the asked range that were not read are gaps.
template <typename Record>
KindStored writeRecords(SqlTransaction& transaction, qint64 printerId, qint64 runId,
                        const std::vector<Record>& records, NumberRange range) {
    using Rows = RecordRows<Record>;
    KindStored stored;
    std::set<int> read;
    for (const Record& record : records) {
        read.insert(record.number);
    }
    RowInsert gaps(transaction, QStringLiteral("record_gaps"),
                   {QStringLiteral("run_id"), QStringLiteral("printer_id"), QStringLiteral("kind"),
                    QStringLiteral("number")});
    // With 5 to 8 asked and 5, 6 and 8 read, 7 becomes a gap. An empty range, such as the default
    // 1 to 0, never enters the loop.
    for (int number = range.from; number <= range.to; ++number) {
        if (!read.contains(number)) {
            stored.gaps.push_back(number);
            gaps.add({runId, printerId, Rows::kind(), number});
        }
    }
    gaps.finish();
    // Must come after the gaps are written, since a range that yielded no records is all gaps, and
    // before `read` is dereferenced, which an empty set does not allow.
    if (records.empty()) {
        return stored;
    }
    const int lowest = *read.begin();
    const int highest = *read.rbegin();
    // One query over the span of numbers read replaces a lookup per record. It may also fetch held
    // numbers lying between them that were not read; these are simply not looked up.
    QSqlQuery heldRows = transaction.run(
        QStringLiteral("SELECT %1 FROM %2 WHERE printer_id = ? AND number BETWEEN ? AND ?")
            .arg(recordColumns<Record>(), Rows::table()),
        {printerId, lowest, highest});
    std::map<int, Record> held;
    while (heldRows.next()) {
        const Record record = Rows::from(heldRows);
        held.emplace(record.number, record);
    }

    RowInsert inserted(transaction, Rows::table(),
                       QStringList{QStringLiteral("printer_id"), QStringLiteral("run_id")} +
                           insertedColumns<Record>());
    // Points into the caller's `records`, which stays unchanged for the whole call.
    std::vector<const Record*> differing;
    for (const Record& record : records) {
        // try_emplace also enters the new record into `held`, so a number occurring twice in one
        // batch is inserted once. The second occurrence is compared with the first: alike it is
        // skipped, different it becomes a conflict instead of a second row.
        const auto [at, added] = held.try_emplace(record.number, record);
        if (added) {
            inserted.add(QVariantList{printerId, runId} + recordValues(record));
            ++stored.added;
        } else if (!(at->second == record)) {
            differing.push_back(&record);
        }
    }
    inserted.finish();
    if (differing.empty()) {
        return stored;
    }

    std::multimap<int, Record> known =
        storedConflicts<Record>(transaction, printerId, lowest, highest);
    RowInsert conflicts(transaction, QStringLiteral("record_conflicts"),
                        QStringList{QStringLiteral("run_id"), QStringLiteral("printer_id"),
                                    QStringLiteral("kind")} +
                            insertedColumns<Record>());
    std::set<int> numbers;
    for (const Record* record : differing) {
        // Noted before the check below, so a conflict known from an earlier run is still reported
        // although no new row is added.
        numbers.insert(record->number);
        const auto [first, last] = known.equal_range(record->number);
        const bool seen =
            std::any_of(first, last, [&](const auto& entry) { return entry.second == *record; });
        if (!seen) {
            conflicts.add(QVariantList{runId, printerId, Rows::kind()} + recordValues(*record));
            // Remembers the row just added, so the same differing values later in this batch are
            // not stored again. If 12 is held as A and the batch brings B, B and C, two conflict
            // rows result, B and C, and 12 is reported once.
            known.emplace(record->number, *record);
        }
    }
    conflicts.finish();
    stored.conflicts.assign(numbers.begin(), numbers.end());
    return stored;
}

void writeState(SqlTransaction& transaction, qint64 printerId, qint64 runId,
                const PrinterHarvest& harvest) {
    const StateSnapshot& state = harvest.state;
    // The values added below follow this order one by one, with both reset stamps spread over
    // several columns. A new column needs its value at the same position.
    const QStringList columns = QStringList{QStringLiteral("run_id"),
                                            QStringLiteral("printer_id"),
                                            QStringLiteral("taken"),
                                            QStringLiteral("report"),
                                            QStringLiteral("tickets_in_period"),
                                            QStringLiteral("tickets_in_all"),
                                            QStringLiteral("last_ticket")} +
                                stampColumns(QStringLiteral("article_reset")) +
                                stampColumns(QStringLiteral("turnover_reset")) +
                                QStringList{QStringLiteral("grand_total")};
    RowInsert snapshot(transaction, QStringLiteral("state_snapshots"), columns);
    // The snapshot is dated with the start of the harvest, not with the moment it is written.
    snapshot.add(QVariantList{runId, printerId, momentValue(harvest.started), state.report,
                              state.ticketsInPeriod, qint64(state.ticketsInAll), state.lastTicket} +
                 stampValues(state.articleReset) + stampValues(state.turnoverReset) +
                 QVariantList{qint64(state.grandTotal)});
    snapshot.finish();

    RowInsert totals(
        transaction, QStringLiteral("conductor_totals"),
        {QStringLiteral("run_id"), QStringLiteral("printer_id"), QStringLiteral("conductor"),
         QStringLiteral("quantity"), QStringLiteral("amount")});
    for (const ConductorTotals& conductor : harvest.conductors) {
        totals.add(
            {runId, printerId, conductor.conductor, conductor.quantity, qint64(conductor.amount)});
    }
    totals.finish();
}

}  // namespace

StoredHarvest writeHarvest(SqlTransaction& transaction, const PrinterHarvest& harvest) {
    // A harvest without a valid end counts as last seen at its start, so last_seen still moves on.
    const QDateTime seen = harvest.ended.isValid() ? harvest.ended : harvest.started;
    const qint64 printerId = upsertPrinter(transaction, harvest.printer, harvest.port, harvest.note,
                                           harvest.started, seen);
    StoredHarvest stored;
    // The run is inserted before its counts exist, because gaps, records and conflicts all need
    // its id. The notes become one message, joined by "; ".
    stored.runId = insertRun(transaction, printerId, harvest.started, harvest.ended,
                             QStringLiteral("success"), harvest.notes.join(QStringLiteral("; ")));
    const KindStored reports =
        writeRecords(transaction, printerId, stored.runId, harvest.reports, harvest.reportRange);
    const KindStored tickets =
        writeRecords(transaction, printerId, stored.runId, harvest.tickets, harvest.ticketRange);
    writeState(transaction, printerId, stored.runId, harvest);
    stored.reportsAdded = reports.added;
    stored.ticketsAdded = tickets.added;
    stored.reportGaps = reports.gaps;
    stored.ticketGaps = tickets.gaps;
    stored.reportConflicts = reports.conflicts;
    stored.ticketConflicts = tickets.conflicts;
    // Reports and tickets are added up for gaps and conflicts: two missing reports and one missing
    // ticket give 3. Conflicts count numbers, not stored rows, so they can be above zero in a run
    // that added no conflict row.
    transaction.run(QStringLiteral("UPDATE harvest_runs SET reports_added = ?, tickets_added = ?, "
                                   "gaps = ?, conflicts = ? WHERE id = ?"),
                    {stored.reportsAdded, stored.ticketsAdded,
                     qsizetype(reports.gaps.size() + tickets.gaps.size()),
                     qsizetype(reports.conflicts.size() + tickets.conflicts.size()), stored.runId});
    return stored;
}

void writeEmptyRun(SqlTransaction& transaction, const QString& printer, const QString& port,
                   const QString& note, const QDateTime& started, const QDateTime& ended,
                   const QString& outcome, const QString& message) {
    // The empty moment stands for "not seen": a known printer keeps its earlier last_seen, since a
    // run without records may mean it never answered. A printer new to the database still gets its
    // row, with `started` as first_seen, so the run has something to refer to.
    const qint64 printerId = upsertPrinter(transaction, printer, port, note, started, QDateTime());
    insertRun(transaction, printerId, started, ended, outcome, message);
}

}  // namespace tarvik
