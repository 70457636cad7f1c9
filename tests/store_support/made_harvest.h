#pragma once

#include <QString>

#include "store/harvest_batch.h"

namespace tarvik::testing {

// Records made up for the tests and the benchmarks. Each value follows from the printer's name
// and the record's number alone, so that any two harvests made for one printer agree on every
// number they share; the stamps are valid moments.
DailyReportRecord madeReport(const QString& printer, int number);
TicketRecord madeTicket(const QString& printer, int number);

// A complete harvest of every number of the two ranges (asked for as they are), with a state
// and nine conductors' totals, started now.
PrinterHarvest madeHarvest(const QString& printer, NumberRange reports, NumberRange tickets);

}  // namespace tarvik::testing
