#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "store/harvest_database.h"
#include "store/sql_transaction.h"

namespace tarvik {

// Every printer the database knows, by name, as one transaction sees them: its last run, the
// newest records held, the gaps not filled since and the conflicts recorded.
std::vector<PrinterStatus> readStatus(SqlTransaction& transaction);

// The newest daily report and ticket held for the printer (0: none, also for an unknown one).
HeldNumbers readHeld(QSqlDatabase& database, const QString& printer);

}  // namespace tarvik
