#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "records/readout_records.h"

namespace tarvik::testing {

// What a harvest database holds of one printer, read with plain SQL beside the program.
struct StoredRows {
    // The records held, and the reading stored beside each raw stamp as text
    // (yyyy-MM-dd HH:mm:ss; nothing where the stamp makes no valid moment).
    std::map<int, DailyReportRecord> reports;
    std::map<int, TicketRecord> tickets;
    std::map<int, std::optional<QString>> reportMoments;
    std::map<int, std::optional<QString>> ticketMoments;
    // The rows of the record tables and of the conflicts (of the history asked for).
    int reportRows = 0;
    int ticketRows = 0;
    int conflictRows = 0;
    // The newest state snapshot and the conductors' totals stored with it.
    std::optional<StateSnapshot> state;
    std::vector<ConductorTotals> conductors;
    // The outcomes of the printer's runs, oldest first.
    std::vector<QString> runs;
};

// The rows of the printer in the database the URL names, the records of one history (of every
// history: 0); nothing, and why, when they cannot be read.
std::optional<StoredRows> storedRows(const QString& url, const QString& printer, QString& error,
                                     int history = 0);

}  // namespace tarvik::testing
