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
                   "numeracija je krenula ispocetka (nova istorija), citaju se izvestaji i karte "
                   "od broja 1")};
const RangeTexts TicketTexts{
    QStringLiteral("uredjaj ima karte do broja %1; citaju se karte do broja %2"),
    QStringLiteral("poslednja karta uredjaja je broj %1, a baza ima karte do broja %2: "
                   "numeracija je krenula ispocetka (nova istorija), citaju se izvestaji i karte "
                   "od broja 1")};

// The range up to the printer's last number (at most the walk's last); from the last one held,
// or from 1 when its numbering went back below it (`wentBack` is then set).
NumberRange rangeToRead(int last, int held, bool recheck, const RangeTexts& texts,
                        QStringList& notes, bool& wentBack) {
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
        wentBack = true;
        return {1, last};
    }
    return {std::max(held, 1), last};
}

// Whether the record read of the held one's number differs from it; nothing read of that number
// is no difference.
template <typename Record>
bool readOtherwise(const std::optional<Record>& held, const std::vector<Record>& read) {
    if (!held) {
        return false;
    }
    const auto same = std::find_if(read.begin(), read.end(),
                                   [&](const Record& r) { return r.number == held->number; });
    return same != read.end() && !(*same == *held);
}

}  // namespace

HarvestPlan planHarvest(const StateSnapshot& state, const HeldNumbers& held, bool recheck) {
    HarvestPlan plan;
    bool wentBack = false;
    plan.reports =
        rangeToRead(state.report - 1, held.lastReport, recheck, ReportTexts, plan.notes, wentBack);
    plan.tickets =
        rangeToRead(state.lastTicket, held.lastTicket, recheck, TicketTexts, plan.notes, wentBack);
    // A new history: the printer's records of both kinds, all of them.
    if (wentBack) {
        plan.reports.from = 1;
        plan.tickets.from = 1;
    }
    return plan;
}

QString overlapDifference(const HeldNumbers& held, const std::vector<DailyReportRecord>& reports,
                          const std::vector<TicketRecord>& tickets) {
    QStringList differing;
    if (readOtherwise(held.report, reports)) {
        differing << QStringLiteral("izvestaj %1").arg(held.lastReport);
    }
    if (readOtherwise(held.ticket, tickets)) {
        differing << QStringLiteral("karta %1").arg(held.lastTicket);
    }
    if (differing.isEmpty()) {
        return {};
    }
    return QStringLiteral("%1 u uredjaju %2 kao u bazi: citaju se izvestaji i karte od broja 1")
        .arg(differing.join(QStringLiteral(" i ")),
             differing.size() > 1 ? QStringLiteral("nisu") : QStringLiteral("nije"));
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
