#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "records/readout_records.h"

namespace tarvik::testing {

// A printer's fiscal history in the terms a harvest reads it: written as a simulator's state
// file for it to start from, and read back from what the simulator saved.
struct PrinterHistory {
    std::map<int, DailyReportRecord> reports;
    std::map<int, TicketRecord> tickets;
    // The grand total is conductor 9's amount.
    StateSnapshot state;
    // Conductors 1 to 9.
    std::vector<ConductorTotals> conductors;
    bool operator==(const PrinterHistory&) const = default;
};

// A plausible history of `reports` closed daily reports and `tickets` tickets, the current
// report open after them; `seed` varies the values. Some stamps are impossible (month 13,
// minute 60, hour 25) and some amounts pass 32 bits, as printers really hold them.
PrinterHistory madeHistory(int reports, int tickets, int seed);
// Adds `reports` daily reports and `tickets` tickets after the history's last ones; the state and
// the conductors' totals follow them.
void addToHistory(PrinterHistory& history, int reports, int tickets, int seed);

// Writes the history as a simulator state file; false when it cannot.
bool writeStateFile(const QString& path, const PrinterHistory& history);
// The history a simulator saved in its state file.
std::optional<PrinterHistory> savedHistory(const QString& path, QString& error);

}  // namespace tarvik::testing
