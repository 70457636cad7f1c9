#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "records/readout_records.h"

namespace tarvik {

// A range of record numbers asked of a printer; empty when `to` < `from`.
struct NumberRange {
    int from = 1;
    int to = 0;
    bool empty() const { return to < from; }
};

// The newest daily report and ticket a database holds for one printer in its current history
// (0: none), and those records as held, so that the harvest sees whether the printer still
// holds them.
struct HeldNumbers {
    int lastReport = 0;
    int lastTicket = 0;
    // The printer's current history (0: the printer has none yet).
    int history = 0;
    std::optional<DailyReportRecord> report = std::nullopt;
    std::optional<TicketRecord> ticket = std::nullopt;
};

// One thing a person must look at after a printer's harvest: a short code ("gaps") and what
// to see or do, in Serbian.
struct RunAttention {
    QString code;
    QString text;
    bool operator==(const RunAttention&) const = default;
};

// Everything one evening's harvest read from one printer, complete: it is stored in one
// transaction or not at all.
struct PrinterHarvest {
    // The printer's name in the fleet inventory (its label), its port and the inventory's note.
    QString printer;
    QString port;
    QString note;
    // When the harvest of this printer began and ended (UTC).
    QDateTime started;
    QDateTime ended;
    StateSnapshot state;
    // Conductors 1 to 9.
    std::vector<ConductorTotals> conductors;
    // The ranges asked for; a number of a range that is missing from the records read was
    // skipped by the printer (a gap).
    NumberRange reportRange;
    NumberRange ticketRange;
    std::vector<DailyReportRecord> reports;
    std::vector<TicketRecord> tickets;
    // What the harvest has to say (numbers past 3000, a numbering that went back, ...).
    QStringList notes;
    // The printer granted only its restricted service mode: an amount is pending.
    bool amountPending = false;
};

}  // namespace tarvik
