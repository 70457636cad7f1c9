#pragma once

#include <QString>
#include <vector>

#include "records/readout_records.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {

// One printer's records as its rows hold them, by number, read with the test's own queries.
std::vector<DailyReportRecord> storedReports(RawDatabase& raw, const QString& printer);
std::vector<TicketRecord> storedTickets(RawDatabase& raw, const QString& printer);

}  // namespace tarvik::testing
