#pragma once

#include <QtGlobal>
#include <vector>

#include "records/readout_records.h"
#include "store/sql_transaction.h"

namespace tarvik {

// A record read with other values than the one held, and the run that read it.
template <typename Record>
struct DifferingRecord {
    qint64 runId = 0;
    const Record* record = nullptr;
};

// Stores the records as conflicts of the printer's history, each set of values once: values
// stored as a conflict of that number before add no row. The numbers, in rising order, once
// each.
template <typename Record>
std::vector<int> storeConflicts(SqlTransaction& transaction, qint64 printerId, int history,
                                const std::vector<DifferingRecord<Record>>& differing);

}  // namespace tarvik
