/*
 * Tells when a printer's records belong to a new history, and reads, dates and stores histories.
 * currentHistory yields the newest one held, and otherHistory weighs it against the state and the
 * agreement of the records that a harvest read. A history number of 0 stands for none, which is
 * how an empty query result leads to a first history.
 */
#include "store/printer_histories.h"

#include "store/sql_time.h"

namespace tarvik {

QString reasonCode(HistoryReason reason) {
    switch (reason) {
        case HistoryReason::First:
            return QStringLiteral("first");
        case HistoryReason::NumberingWentBack:
            return QStringLiteral("numbering-went-back");
        case HistoryReason::RecordsDiffer:
            return QStringLiteral("records-differ");
    }
    return {};
}

const char* const kCurrentHistoryQuery =
    "SELECT h.history, h.began, "
    "(SELECT MAX(d.number) FROM daily_reports d WHERE d.printer_id = h.printer_id "
    "AND d.history = h.history), "
    "(SELECT MAX(t.number) FROM tickets t WHERE t.printer_id = h.printer_id "
    "AND t.history = h.history) "
    "FROM printer_histories h WHERE h.printer_id = ? ORDER BY h.history DESC LIMIT 1";

// MAX over no rows is NULL, which toInt reads as 0, so a history without reports or tickets has 0
// as its highest number.
CurrentHistory currentHistoryFrom(const QSqlQuery& row) {
    return {row.value(0).toInt(), dayFrom(row.value(1)), row.value(2).toInt(),
            row.value(3).toInt()};
}

CurrentHistory currentHistory(SqlTransaction& transaction, qint64 printerId) {
    QSqlQuery row = transaction.run(QLatin1String(kCurrentHistoryQuery), {printerId});
    return row.next() ? currentHistoryFrom(row) : CurrentHistory{};
}

void addHistory(SqlTransaction& transaction, qint64 printerId, int history, const QDateTime& found,
                const QDate& began, HistoryReason reason, qint64 runId) {
    transaction.run(QStringLiteral("INSERT INTO printer_histories (printer_id, history, found, "
                                   "began, reason, run_id) VALUES (?, ?, ?, ?, ?, ?)"),
                    {printerId, history, momentValue(found), dayValue(began), reasonCode(reason),
                     runId > 0 ? QVariant(runId) : QVariant()});
}

// A null pointer stands for a kind without records. Stamps of 2027-01-05 and 2027-01-03 give the
// 3rd; one that makes no moment is passed over.
QDate beganOn(const DailyReportRecord* firstReport, const TicketRecord* firstTicket,
              const QDate& harvestDay) {
    QDate earliest;
    for (const RawStamp* stamp : {firstReport ? &firstReport->stamp : nullptr,
                                  firstTicket ? &firstTicket->stamp : nullptr}) {
        if (stamp == nullptr) {
            continue;
        }
        if (const auto moment = stamp->moment();
            moment && (!earliest.isValid() || moment->date() < earliest)) {
            earliest = moment->date();
        }
    }
    return earliest.isValid() ? earliest : harvestDay;
}

QString newHistoryText(int history, const QDate& began, HistoryReason reason) {
    return QStringLiteral("nova istorija %1 od %2: %3")
        .arg(history)
        .arg(began.toString(Qt::ISODate),
             reason == HistoryReason::NumberingWentBack
                 ? QStringLiteral("numeracija uredjaja je krenula ispocetka")
                 : QStringLiteral("uredjaj od prvog broja ima druge zapise nego baza (zamenjen "
                                  "uredjaj ili obrisana memorija)"));
}

std::optional<HistoryReason> otherHistory(const StateSnapshot& state, const CurrentHistory& current,
                                          const Agreement& reports, const Agreement& tickets) {
    if (current.history == 0) {
        return HistoryReason::First;
    }
    // A walk that did not begin at number 1 may have missed the lowest records, so it cannot prove
    // another history.
    if (!reports.fromStart || !tickets.fromStart) {
        return std::nullopt;
    }
    // state.report is one above the last report: with 120 held, 51 means that the printer is at
    // 50, below the history.
    if (state.report - 1 < current.lastReport || state.lastTicket < current.lastTicket) {
        // Lower numbers alone prove nothing, as an older reading has them too. Shared records
        // whose lowest agree keep the current history; with no shared number nothing can agree, so
        // it counts as numbering that went back.
        const bool agree =
            (reports.common || tickets.common) && !reports.lowestDiffers && !tickets.lowestDiffers;
        return agree ? std::nullopt : std::optional(HistoryReason::NumberingWentBack);
    }
    // Both ends must differ within the same kind: a differing lowest report and a differing
    // highest ticket do not add up to another history.
    for (const Agreement* kind : {&reports, &tickets}) {
        if (kind->lowestDiffers && kind->highestDiffers) {
            return HistoryReason::RecordsDiffer;
        }
    }
    return std::nullopt;
}

}  // namespace tarvik
