#pragma once

#include <QStringList>
#include <vector>

#include "store/harvest_database.h"

namespace tarvik::cli {

// harvest-status: one line per printer (last harvest and its outcome, beside a failed one the
// last that stored a harvest, the last report and ticket held, open gaps, conflicts, what the
// last stored harvest needs a person to look at), or one JSON object per printer, a line each.
QStringList harvestStatusLines(const std::vector<PrinterStatus>& printers, bool json);
// Whether the last stored harvest of any printer needs a person to look at it.
bool anyNeedsAttention(const std::vector<PrinterStatus>& printers);

}  // namespace tarvik::cli
