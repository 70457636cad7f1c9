/*
 * Decides which report and ticket numbers to read from a printer by comparing its state with what
 * the database holds, and puts number lists into text and JSON. planHarvest applies rangeToRead to
 * both kinds, which share one list of notes.
 */
#include "cli/harvest_plan.h"

#include <algorithm>

#include "records/daily_reports.h"

namespace tarvik::cli {

namespace {

struct RangeTexts {
    QString pastLast;
    QString wentBack;
};

const RangeTexts ReportTexts{
    QStringLiteral("uredjaj ima izvestaje do broja %1; citaju se izvestaji do broja %2"),
    QStringLiteral("poslednji izvestaj uredjaja je broj %1, a baza ima izvestaje do broja %2: "
                   "numeracija je krenula ispocetka, citaju se izvestaji od broja 1")};
const RangeTexts TicketTexts{
    QStringLiteral("uredjaj ima karte do broja %1; citaju se karte do broja %2"),
    QStringLiteral("poslednja karta uredjaja je broj %1, a baza ima karte do broja %2: "
                   "numeracija je krenula ispocetka, citaju se karte od broja 1")};

// The last number is limited first, so the comparison with `held` uses the limited value. A
// printer behind the database is read again from 1: last 4 with held 90 gives 1 to 4 and a note.
NumberRange rangeToRead(int last, int held, bool recheck, const RangeTexts& texts,
                        QStringList& notes) {
    last = std::max(last, 0);
    if (last > ReadoutWalk::LastNumber) {
        notes << texts.pastLast.arg(last).arg(ReadoutWalk::LastNumber);
        last = ReadoutWalk::LastNumber;
    }
    if (recheck) {
        return {1, last};
    }
    if (last < held) {
        notes << texts.wentBack.arg(last).arg(held);
        return {1, last};
    }
    // Starts at the held number itself, not after it: held 12 and last 15 gives 12 to 15. With
    // both 0 it gives 1 to 0, whose end lies before its start.
    return {std::max(held, 1), last};
}

}  // namespace

HarvestPlan planHarvest(const StateSnapshot& state, const HeldNumbers& held, bool recheck) {
    HarvestPlan plan;
    // The state's report number is one past the last to read: 8 plans up to 7.
    plan.reports = rangeToRead(state.report - 1, held.lastReport, recheck, ReportTexts, plan.notes);
    plan.tickets = rangeToRead(state.lastTicket, held.lastTicket, recheck, TicketTexts, plan.notes);
    return plan;
}

// Takes a copy because it sorts and drops duplicates: 7, 5, 12, 6, 5 becomes "5-7, 12".
QString numberList(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList runs;
    for (size_t i = 0; i < numbers.size();) {
        size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) {
            ++end;
        }
        runs << (end == i ? QString::number(numbers[i])
                          : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[end]));
        i = end + 1;
    }
    return runs.join(QStringLiteral(", "));
}

// Keeps order and duplicates as given, unlike numberList.
QJsonArray numbersJson(const std::vector<int>& numbers) {
    QJsonArray array;
    for (const int n : numbers) {
        array.append(n);
    }
    return array;
}

}  // namespace tarvik::cli
