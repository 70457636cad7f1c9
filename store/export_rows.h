#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

// What tickets are counted by: the conductor who sold them or their article.
enum class TicketKey { Conductor, Article };

// How the period's daily reports are summed: not read, per printer, per day (all printers
// together), or per printer and day.
enum class ReportSplit { None, Printer, Day, PrinterDay };

// What an export reads: the records whose stamp falls on a date of the period (both ends
// included), of the printers named (none named: every printer); the daily reports as split,
// and the tickets counted by a key if one is given. Of the kinds read, the records whose stamp
// makes no valid date are always read, summed per printer; `undated` says whether the export
// counts them.
struct ExportRequest {
    QDate from;
    QDate to;
    QStringList printers;
    bool undated = false;
    ReportSplit reportSplit = ReportSplit::PrinterDay;
    std::optional<TicketKey> ticketKey;
};

// Daily reports summed: how many, their tickets and their amounts (hundredths).
struct ReportSums {
    int64_t reports = 0;
    int64_t tickets = 0;
    int64_t amount = 0;
    void add(const ReportSums& other) {
        reports += other.reports;
        tickets += other.tickets;
        amount += other.amount;
    }
};

// Tickets counted: how many, and how many with a discount.
struct TicketSums {
    int64_t tickets = 0;
    int64_t discounted = 0;
    void add(const TicketSums& other) {
        tickets += other.tickets;
        discounted += other.discounted;
    }
};

// A printer the export covers, with the records of it that no period can hold: those whose
// stamp makes no valid date (of the kinds read).
struct ExportPrinter {
    QString name;
    QString note;
    ReportSums undatedReports;
    TicketSums undatedTickets;
};

// The daily reports of one printer (empty: of all printers) on one day (null: on every day of
// the period), as the request splits them.
struct ReportDay {
    QString printer;
    QDate day;
    ReportSums sums;
};

// One printer's tickets of one conductor or article.
struct TicketCount {
    QString printer;
    int key = 0;
    TicketSums sums;
};

// What an export read from the database, in the order of the printers' names, the days and
// the keys.
struct ExportData {
    ExportRequest request;
    std::vector<ExportPrinter> printers;
    // Only those that hold reports.
    std::vector<ReportDay> reportDays;
    // Counted by the request's ticket key, when it has one.
    std::vector<TicketCount> ticketCounts;
};

}  // namespace tarvik
