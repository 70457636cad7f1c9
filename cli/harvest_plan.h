#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "store/harvest_batch.h"
#include "store/number_list.h"

namespace tarvik::cli {

// The daily reports and tickets a harvest reads from one printer, and what it has to say
// about them.
struct HarvestPlan {
    NumberRange reports;
    NumberRange tickets;
    QStringList notes;
};

// From the printer's state and what the database holds for it: up to the last closed report
// (the current one is still open) and the last ticket, at most 3000; from the last one held, so
// that one record read again shows whether the printer still holds what the database holds;
// both kinds from 1 when the printer's numbering of either went back below it (a new history),
// or when everything is read again.
HarvestPlan planHarvest(const StateSnapshot& state, const HeldNumbers& held, bool recheck);

// What the harvest says when the last report or ticket held, read again, is not what the
// printer holds now; empty when it is (or was not read again). The harvest then reads both
// kinds from 1, so that the store can tell another history from one old record changed.
QString overlapDifference(const HeldNumbers& held, const std::vector<DailyReportRecord>& reports,
                          const std::vector<TicketRecord>& tickets);

// The numbers as a JSON array, as they are.
QJsonArray numbersJson(const std::vector<int>& numbers);

}  // namespace tarvik::cli
