#pragma once

#include <QByteArray>

#include "cli/export_table.h"
#include "window/regional.h"

namespace tarvik::cli {

// The summary of the period: one page per printer, in the order of their names: its name,
// note and period, its reports, tickets and amount, its daily reports without a valid date
// (a row of their sums, also counted above, when the request counts them; else how many are
// left out), and a bar chart of its daily amounts, one bar for each day of the period. Dates
// and amounts in the user's formats.
QByteArray exportPdf(const ExportData& data, const Regional& regional);

}  // namespace tarvik::cli
