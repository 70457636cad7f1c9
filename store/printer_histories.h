#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "store/harvest_batch.h"
#include "store/sql_transaction.h"

namespace tarvik {

// Why a history of a printer began: its first harvest, its numbering that went back below the
// history before (a reset memory), or records that differ from the history before from its
// lowest number on (another printer in the vehicle, which already held more).
enum class HistoryReason { First, NumberingWentBack, RecordsDiffer };

// The code a reason is stored as.
QString reasonCode(HistoryReason reason);

// A printer's newest history: its number (0: the printer has none yet), the day it began and
// the highest report and ticket numbers it holds.
struct CurrentHistory {
    int history = 0;
    QDate began;
    int lastReport = 0;
    int lastTicket = 0;
};

// The query of the newest history of the printer whose id is bound: its number, the day it
// began, the highest report and ticket numbers; no row for a printer without one.
extern const char* const kCurrentHistoryQuery;
CurrentHistory currentHistoryFrom(const QSqlQuery& row);
CurrentHistory currentHistory(SqlTransaction& transaction, qint64 printerId);

// Adds history `history` of the printer, found by the run (0: none) at `found`.
void addHistory(SqlTransaction& transaction, qint64 printerId, int history, const QDateTime& found,
                const QDate& began, HistoryReason reason, qint64 runId);

// The day a history began: the earlier date of its lowest-numbered report's and ticket's
// stamps among those that make a valid moment, else `harvestDay`.
QDate beganOn(const DailyReportRecord* firstReport, const TicketRecord* firstTicket,
              const QDate& harvestDay);

// What the run says of a history it began: "nova istorija 2 od 2027-01-03: ...".
QString newHistoryText(int history, const QDate& began, HistoryReason reason);

// How the records of one kind that a harvest read compare with the current history's, where
// both hold the number.
struct Agreement {
    // The walk began at number 1: it read all the printer holds up to its end.
    bool fromStart = false;
    // Both hold a record of some number; the records of the lowest and of the highest number
    // that both hold differ.
    bool common = false;
    bool lowestDiffers = false;
    bool highestDiffers = false;
};

// Whether the printer now holds another history than the current one, and why: its last report
// or ticket is below the highest the current history holds and its lowest records are not the
// history's (a reading of the printer older than one stored already agrees with them), or, for
// a kind, the records of the lowest and of the highest number both hold differ (one old record
// changed is a conflict within the history, not another one). Only a harvest that read both
// kinds from number 1 can begin a history; nothing when the printer holds the current one.
std::optional<HistoryReason> otherHistory(const StateSnapshot& state, const CurrentHistory& current,
                                          const Agreement& reports, const Agreement& tickets);

}  // namespace tarvik
