#pragma once

#include <QDateTime>
#include <QString>

#include "store/harvest_database.h"
#include "store/sql_transaction.h"

namespace tarvik {

// The statements of one printer's harvest, inside the caller's transaction: the printer, the
// run, the records not held yet, the gaps, the conflicts not stored before, the state and the
// conductors' totals, then the run's counts.
StoredHarvest writeHarvest(SqlTransaction& transaction, const PrinterHarvest& harvest);

// A run that stored no records, with its printer, inside the caller's transaction.
void writeEmptyRun(SqlTransaction& transaction, const QString& printer, const QString& port,
                   const QString& note, const QDateTime& started, const QDateTime& ended,
                   const QString& outcome, const QString& message);

// Renames the printer inside the caller's transaction (see HarvestDatabase::rename); the
// refusal in Serbian, or nothing when it was renamed.
QString renamePrinter(SqlTransaction& transaction, const QString& from, const QString& to);

}  // namespace tarvik
