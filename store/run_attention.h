#pragma once

#include <QString>
#include <vector>

#include "store/harvest_database.h"
#include "store/sql_transaction.h"

namespace tarvik {

// What a person must look at after a printer's harvest was stored, in this order: a pending
// amount, numbers past what the printer lets be read, a new history, gaps, conflicts.
std::vector<RunAttention> runAttention(const PrinterHarvest& harvest, const StoredHarvest& stored);

// The run's attention as the column harvest_runs.attention holds it (a JSON array of objects
// with "code" and "text"; "" for none), and back. A text that is no such array reads as none.
QString attentionColumn(const std::vector<RunAttention>& attention);
std::vector<RunAttention> attentionFromColumn(const QString& column);

// Stores the attention with the run, in the store's transaction.
void writeRunAttention(SqlTransaction& transaction, qint64 runId,
                       const std::vector<RunAttention>& attention);

}  // namespace tarvik
