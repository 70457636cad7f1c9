#pragma once

#include <QString>
#include <vector>

#include "records/readout_records.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {

// One printer's records as its rows hold them, by history and number, read with the test's own
// queries: those of one history, or of every history when `history` is 0.
std::vector<DailyReportRecord> storedReports(RawDatabase& raw, const QString& printer,
                                             int history = 0);
std::vector<TicketRecord> storedTickets(RawDatabase& raw, const QString& printer, int history = 0);

}  // namespace tarvik::testing
