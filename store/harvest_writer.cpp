/*
 * Stores one printer's harvest inside a transaction the caller owns, and also records runs without
 * records and renames printers. The printer's row is written first, then the records read are
 * compared with those held to decide whether they continue the current history or begin another.
 * The run is inserted next, because gaps, records, conflicts, the snapshot and the totals all
 * carry its id, and its counts are filled in last. Failures leave as SqlFailure, so nothing here
 * undoes its own work.
 */
#include "store/harvest_writer.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/printer_histories.h"
#include "store/printer_name_key.h"
#include "store/record_conflicts.h"
#include "store/record_rows.h"
#include "store/row_insert.h"
#include "store/sql_time.h"

namespace tarvik {

namespace {

// What storing one kind of record did.
struct KindStored {
    // Counts inserted records only; those already held, alike or differing, are not in it.
    int added = 0;
    std::vector<int> gaps;
    std::vector<int> conflicts;
};

// Qt SQL binds a null QString as NULL; the text columns hold "" for nothing.
QString text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// Reads the id from a statement ending in RETURNING. A missing row is thrown as SqlFailure, so it
// takes the same way out as a failed statement instead of letting an id of 0 reach the rows that
// refer to it.
qint64 returnedId(QSqlQuery& query) {
    if (!query.next()) {
        throw SqlFailure(QSqlError(QStringLiteral("no key returned")));
    }
    return query.value(0).toLongLong();
}

// The printer's row, found by its name compared letter case aside, created or brought up to
// date: the name as the inventory now spells it, its port and note; a NULL `seen` keeps the
// last one. It comes first: the row stays locked until the transaction ends, so another store
// of the same printer waits here and then reads what this one committed.
qint64 upsertPrinter(SqlTransaction& transaction, const QString& name, const QString& port,
                     const QString& note, const QDateTime& first, const QDateTime& seen) {
    // DO UPDATE makes RETURNING give the id for a row that was already there as well as for a new
    // one. `first_seen` is left out of the update on purpose of its meaning: it stays as the first
    // insert set it.
    QSqlQuery query = transaction.run(
        QStringLiteral("INSERT INTO printers (name, name_key, port, note, first_seen, last_seen) "
                       "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (name_key) DO UPDATE SET "
                       "name = excluded.name, port = excluded.port, note = excluded.note, "
                       "last_seen = COALESCE(excluded.last_seen, printers.last_seen) "
                       "RETURNING id"),
        {name, printerNameKey(name), text(port), text(note), momentValue(first),
         momentValue(seen)});
    return returnedId(query);
}

qint64 insertRun(SqlTransaction& transaction, qint64 printerId, const QDateTime& started,
                 const QDateTime& ended, const QString& outcome, const QString& message) {
    // The counts of records, gaps and conflicts are not known yet, so writeHarvest adds them to
    // this row once the records are written.
    QSqlQuery query = transaction.run(
        QStringLiteral("INSERT INTO harvest_runs (printer_id, started, ended, outcome, message) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING id"),
        {printerId, momentValue(started), momentValue(ended), outcome, text(message)});
    return returnedId(query);
}

// The records of the printer's history that hold the numbers of those read, by number.
template <typename Record>
std::map<int, Record> heldRecords(SqlTransaction& transaction, qint64 printerId, int history,
                                  const std::vector<Record>& records) {
    std::map<int, Record> held;
    // History 0 means the printer has none yet. The test for no records also protects the
    // dereferences below, since minmax_element then returns the end iterator twice.
    if (history == 0 || records.empty()) {
        return held;
    }
    const auto [lowest, highest] =
        std::minmax_element(records.begin(), records.end(),
                            [](const Record& a, const Record& b) { return a.number < b.number; });
    // One query spans the lowest to the highest number read, so the map can hold numbers that were
    // not read: for records 12, 15 and 13 it also brings 14 if that is held. This does no harm, as
    // the map is looked up by the numbers read.
    QSqlQuery rows = transaction.run(
        QStringLiteral(
            "SELECT %1 FROM %2 WHERE printer_id = ? AND history = ? AND number BETWEEN ? AND ?")
            .arg(recordColumns<Record>(), RecordRows<Record>::table()),
        {printerId, history, lowest->number, highest->number});
    while (rows.next()) {
        const Record record = RecordRows<Record>::from(rows);
        held.emplace(record.number, record);
    }
    return held;
}

// How the records read (the first one read of each number) compare with those held.
template <typename Record>
Agreement agreementOf(const std::vector<Record>& records, const std::map<int, Record>& held,
                      NumberRange range) {
    std::map<int, const Record*> read;
    for (const Record& record : records) {
        // Keeps the first record of a number, as writeRecords does when a number comes twice. The
        // pointers lead into `records`, which outlives this map.
        read.try_emplace(record.number, &record);
    }
    const Record* lowest = nullptr;
    const Record* highest = nullptr;
    // The map runs in rising order of number, so the first match is the lowest common number and
    // the last match the highest. With 5, 6 and 7 read and 5 and 6 held, they are 5 and 6; with a
    // single common number both are the same record.
    for (const auto& [number, record] : read) {
        if (const auto at = held.find(number); at != held.end()) {
            if (lowest == nullptr) {
                lowest = record;
            }
            highest = record;
        }
    }
    Agreement agreement;
    // True when the harvest asked from the first number on; a default range, 1 to 0, counts as
    // such although it is empty.
    agreement.fromStart = range.from <= 1;
    agreement.common = lowest != nullptr;
    // The null test comes first: with no common number there is nothing to compare and both flags
    // stay false. Otherwise the number was found in `held`, so at() cannot throw.
    agreement.lowestDiffers = lowest != nullptr && !(held.at(lowest->number) == *lowest);
    agreement.highestDiffers = highest != nullptr && !(held.at(highest->number) == *highest);
    return agreement;
}

// Gives null for an empty vector, otherwise a pointer into it that is valid only as long as the
// vector is left unchanged.
template <typename Record>
const Record* lowestNumbered(const std::vector<Record>& records) {
    const auto lowest =
        std::min_element(records.begin(), records.end(),
                         [](const Record& a, const Record& b) { return a.number < b.number; });
    return lowest == records.end() ? nullptr : &*lowest;
}

// Where one printer's records go: its row, its run and its history.
struct Target {
    qint64 printerId = 0;
    qint64 runId = 0;
    int history = 0;
};

// The records of one kind into the history: those not held are inserted, those held alike
// skipped, those held otherwise stored as conflicts (unless the same values were stored as one
// before); numbers of the asked range that were not read are gaps.
template <typename Record>
KindStored writeRecords(SqlTransaction& transaction, const Target& target,
                        const std::vector<Record>& records, NumberRange range,
                        std::map<int, Record> held) {
    using Rows = RecordRows<Record>;
    // `held` is taken by value because it is changed below: it grows by each record inserted.
    KindStored stored;
    std::set<int> read;
    for (const Record& record : records) {
        read.insert(record.number);
    }
    RowInsert gaps(transaction, QStringLiteral("record_gaps"),
                   {QStringLiteral("run_id"), QStringLiteral("printer_id"),
                    QStringLiteral("history"), QStringLiteral("kind"), QStringLiteral("number")});
    // A gap is judged by what was read, not by what is held: with 10 to 13 asked and 10, 11 and 13
    // read, 12 is a gap even if the history already has it. An empty range runs no turn of the
    // loop.
    for (int number = range.from; number <= range.to; ++number) {
        if (!read.contains(number)) {
            stored.gaps.push_back(number);
            gaps.add({target.runId, target.printerId, target.history, Rows::kind(), number});
        }
    }
    gaps.finish();

    // These three columns stand in another order than in the gaps above, and the values added
    // below follow it. All are plain integers, so a swap would not show in their types.
    RowInsert inserted(transaction, Rows::table(),
                       QStringList{QStringLiteral("printer_id"), QStringLiteral("history"),
                                   QStringLiteral("run_id")} +
                           insertedColumns<Record>());
    std::vector<DifferingRecord<Record>> differing;
    for (const Record& record : records) {
        // Adding the record to `held` makes a number read twice compare with its first reading: an
        // equal second one is skipped, a differing one becomes a conflict, and neither is inserted
        // again under the same number.
        const auto [at, added] = held.try_emplace(record.number, record);
        if (added) {
            inserted.add(QVariantList{target.printerId, target.history, target.runId} +
                         recordValues(record));
            ++stored.added;
        } else if (!(at->second == record)) {
            // Stores the address of the element in `records`, not of a copy, so the loop variable
            // must stay a reference.
            differing.push_back({target.runId, &record});
        }
    }
    inserted.finish();
    stored.conflicts =
        storeConflicts<Record>(transaction, target.printerId, target.history, differing);
    return stored;
}

void writeState(SqlTransaction& transaction, qint64 printerId, qint64 runId,
                const PrinterHarvest& harvest) {
    const StateSnapshot& state = harvest.state;
    // The order of these columns is the order of the values added below; the parts from
    // stampColumns and stampValues have to keep matching in number and place too. A new column
    // needs its value at the same position.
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
    // The snapshot is dated with the start of the harvest and written for each stored run, also
    // when no record was new.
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

// The order of steps matters: the printer's row gives the lock and the id, the held records decide
// the history, the run gives the id the other rows carry, and only then are the records written.
StoredHarvest writeHarvest(SqlTransaction& transaction, const PrinterHarvest& harvest) {
    // A harvest without a valid end counts as seen when it started, so that last_seen still moves
    // on.
    const QDateTime seen = harvest.ended.isValid() ? harvest.ended : harvest.started;
    Target target;
    target.printerId = upsertPrinter(transaction, harvest.printer, harvest.port, harvest.note,
                                     harvest.started, seen);
    const CurrentHistory current = currentHistory(transaction, target.printerId);
    // Read before the history is decided, because the same maps serve twice: for the comparison
    // here and, if the history goes on, for telling new records from held ones in writeRecords.
    auto heldReports = heldRecords(transaction, target.printerId, current.history, harvest.reports);
    auto heldTickets = heldRecords(transaction, target.printerId, current.history, harvest.tickets);
    const std::optional<HistoryReason> reason = otherHistory(
        harvest.state, current, agreementOf(harvest.reports, heldReports, harvest.reportRange),
        agreementOf(harvest.tickets, heldTickets, harvest.ticketRange));
    StoredHarvest stored;
    stored.history = current.history;
    stored.historyBegan = current.began;
    QStringList notes = harvest.notes;
    if (reason) {
        // Everything the printer holds goes into a history of its own; the one before stays.
        heldReports.clear();
        // With both maps empty, writeRecords finds nothing held and inserts what was read, instead
        // of storing it as conflicts with the old history.
        heldTickets.clear();
        // Histories count up from 1: a printer without one has 0 and gets 1, one in history 2 goes
        // on to 3.
        stored.history = current.history + 1;
        // The first history of a printer is created the same way but is not reported as new, so it
        // adds no note either.
        stored.newHistory = *reason != HistoryReason::First;
        // The harvest's times are in UTC while a day is meant locally: in a zone two hours ahead,
        // a start at 23:30 UTC falls on the next day.
        stored.historyBegan =
            beganOn(lowestNumbered(harvest.reports), lowestNumbered(harvest.tickets),
                    harvest.started.toLocalTime().date());
        // The note has to be added before insertRun below, which writes the joined notes as the
        // run's message.
        if (stored.newHistory) {
            notes << newHistoryText(stored.history, stored.historyBegan, *reason);
        }
    }
    target.history = stored.history;
    stored.runId = insertRun(transaction, target.printerId, harvest.started, harvest.ended,
                             QStringLiteral("success"), notes.join(QStringLiteral("; ")));
    target.runId = stored.runId;
    if (reason) {
        // Takes the id of the run that began the history, so it cannot come before insertRun.
        addHistory(transaction, target.printerId, stored.history, harvest.started,
                   stored.historyBegan, *reason, stored.runId);
    }
    // The map is given up here, as writeRecords changes its own; `heldReports` must not be read
    // after this.
    const KindStored reports = writeRecords(transaction, target, harvest.reports,
                                            harvest.reportRange, std::move(heldReports));
    const KindStored tickets = writeRecords(transaction, target, harvest.tickets,
                                            harvest.ticketRange, std::move(heldTickets));
    writeState(transaction, target.printerId, stored.runId, harvest);
    stored.reportsAdded = reports.added;
    stored.ticketsAdded = tickets.added;
    stored.reportGaps = reports.gaps;
    stored.ticketGaps = tickets.gaps;
    stored.reportConflicts = reports.conflicts;
    stored.ticketConflicts = tickets.conflicts;
    // Gaps and conflicts are stored as one sum over both kinds: two report gaps and one ticket gap
    // make 3.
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
    // The empty time leaves last_seen as it was, since the run stored nothing from the printer.
    // Its name, port and note are brought up to date all the same, and a printer not known yet
    // gets its row, but no history.
    const qint64 printerId = upsertPrinter(transaction, printer, port, note, started, QDateTime());
    insertRun(transaction, printerId, started, ended, outcome, message);
}

// Returns an empty text when the name was changed, otherwise the reason for refusing; a refusal
// comes before the update, so it leaves the database as it was.
QString renamePrinter(SqlTransaction& transaction, const QString& from, const QString& to) {
    QSqlQuery named = transaction.run(
        QStringLiteral("SELECT id, name_key, name FROM printers WHERE name_key IN (?, ?)"),
        {printerNameKey(from), printerNameKey(to)});
    qint64 id = 0;
    QString taken;
    while (named.next()) {
        // One query fetches both names, in no set order, so each row is told apart by its key. If
        // the names differ only in letter case, their keys are equal: the single row is taken as
        // `from`, `taken` stays empty, and the update just changes the spelling.
        if (named.value(1).toString() == printerNameKey(from)) {
            id = named.value(0).toLongLong();
        } else {
            taken = named.value(2).toString();
        }
    }
    if (id == 0) {
        return QStringLiteral("u bazi nema stampaca %1").arg(from);
    }
    if (!taken.isEmpty()) {
        return QStringLiteral("ime %1 vec nosi drugi stampac u bazi (%2)").arg(to, taken);
    }
    // The name and its key change together, as printers are looked up by the key. The id stays,
    // and with it the runs, histories and records that refer to the printer by it.
    transaction.run(QStringLiteral("UPDATE printers SET name = ?, name_key = ? WHERE id = ?"),
                    {to, printerNameKey(to), id});
    return {};
}

}  // namespace tarvik
