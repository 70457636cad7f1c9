#pragma once

#include <QStringList>
#include <vector>

#include "store/harvest_database.h"

namespace tarvik::cli {

// harvest-status: one line per printer (last harvest and its outcome, the last report and
// ticket held, open gaps, conflicts), or one JSON object per printer, a line each.
QStringList harvestStatusLines(const std::vector<PrinterStatus>& printers, bool json);

}  // namespace tarvik::cli
