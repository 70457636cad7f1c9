#pragma once

#include <QStringList>
#include <optional>

#include "store/export_rows.h"
#include "store/sql_connection.h"

namespace tarvik {

// Reads what an export prints, in one read-only transaction, so that a harvest storing
// meanwhile is seen whole or not at all: the printers (all, or those the request names) and,
// as the request asks, their daily reports of the period summed as it splits them and their
// tickets of the period counted by its key; nothing else. A record belongs to the day of its
// stamp; one whose stamp makes a valid date but no valid moment (minute 60) still does, and one
// whose stamp makes no valid date is summed in its printer's undated records. Names the
// database does not know go to `unknown`. Throws SqlFailure.
ExportData readExport(SqlConnection& connection, const ExportRequest& request,
                      QStringList* unknown);

}  // namespace tarvik
