/*
 * Keeps differing records as rows of record_conflicts, one row for each distinct set of values.
 * storeConflicts reads what is stored for the batch's range of numbers in one query, compares in
 * memory and inserts the new ones through a RowInsert, all in the caller's transaction. The
 * numbers it returns include those whose values were stored before and add no row.
 */
#include "store/record_conflicts.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/record_rows.h"
#include "store/row_insert.h"

namespace tarvik {

namespace {

// The conflicts stored before for numbers from `lowest` to `highest`.
template <typename Record>
std::multimap<int, Record> storedConflicts(SqlTransaction& transaction, qint64 printerId,
                                           int history, int lowest, int highest) {
    QSqlQuery query =
        transaction.run(QStringLiteral("SELECT %1 FROM record_conflicts WHERE "
                                       "printer_id = ? AND history = ? AND kind = ? "
                                       "AND number BETWEEN ? AND ?")
                            .arg(recordColumns<Record>()),
                        {printerId, history, RecordRows<Record>::kind(), lowest, highest});
    // A multimap, as one number may have several conflicts with different values.
    std::multimap<int, Record> stored;
    while (query.next()) {
        const Record record = RecordRows<Record>::from(query);
        stored.emplace(record.number, record);
    }
    return stored;
}

}  // namespace

template <typename Record>
std::vector<int> storeConflicts(SqlTransaction& transaction, qint64 printerId, int history,
                                const std::vector<DifferingRecord<Record>>& differing) {
    if (differing.empty()) {
        return {};
    }
    // Needs the check above: on an empty list both iterators would be the end. Numbers 12, 5 and 9
    // give the range 5 to 12; conflicts read for numbers in between that are not in the batch do
    // no harm.
    const auto [lowest, highest] = std::minmax_element(
        differing.begin(), differing.end(),
        [](const auto& a, const auto& b) { return a.record->number < b.record->number; });
    std::multimap<int, Record> known = storedConflicts<Record>(
        transaction, printerId, history, lowest->record->number, highest->record->number);
    RowInsert conflicts(transaction, QStringLiteral("record_conflicts"),
                        QStringList{QStringLiteral("run_id"), QStringLiteral("printer_id"),
                                    QStringLiteral("history"), QStringLiteral("kind")} +
                            insertedColumns<Record>());
    std::set<int> numbers;
    for (const DifferingRecord<Record>& entry : differing) {
        const Record& record = *entry.record;
        numbers.insert(record.number);
        const auto [first, last] = known.equal_range(record.number);
        const bool seen =
            std::any_of(first, last, [&](const auto& stored) { return stored.second == record; });
        if (!seen) {
            conflicts.add(
                QVariantList{entry.runId, printerId, history, RecordRows<Record>::kind()} +
                recordValues(record));
            // Makes the batch check itself too: two equal entries of number 7 add one row, with
            // the run of the first.
            known.emplace(record.number, record);
        }
    }
    // Sends the last rows, too few for a full statement.
    conflicts.finish();
    return {numbers.begin(), numbers.end()};
}

// The template's body is in this file, so other files can link only the kinds instantiated here.
template std::vector<int> storeConflicts(SqlTransaction&, qint64, int,
                                         const std::vector<DifferingRecord<DailyReportRecord>>&);
template std::vector<int> storeConflicts(SqlTransaction&, qint64, int,
                                         const std::vector<DifferingRecord<TicketRecord>>&);

}  // namespace tarvik
