#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tarvik {

// What an export reads: the records whose stamp falls on a date of the period (both ends
// included), of the printers named (none named: every printer).
struct ExportRequest {
    QDate from;
    QDate to;
    QStringList printers;
};

// A printer the export covers, with the records of it that no period can hold: those whose
// stamp makes no valid date.
struct ExportPrinter {
    QString name;
    QString note;
    int64_t undatedReports = 0;
    int64_t undatedTickets = 0;
};

// One printer's daily reports of one day: how many, their tickets and their amounts summed
// (hundredths).
struct ReportDay {
    QString printer;
    QDate day;
    int64_t reports = 0;
    int64_t tickets = 0;
    int64_t amount = 0;
};

// What tickets are counted by: the conductor who sold them or their article.
enum class TicketKey { Conductor, Article };

// One printer's tickets of one conductor or article: how many, and how many with a discount.
struct TicketCount {
    QString printer;
    int key = 0;
    int64_t tickets = 0;
    int64_t discounted = 0;
};

// What an export read from the database, in the order of the printers' names, the days and
// the keys.
struct ExportData {
    ExportRequest request;
    std::vector<ExportPrinter> printers;
    // Only days with reports.
    std::vector<ReportDay> reportDays;
    // Counted by a ticket key (conductor or article) when one was asked for.
    std::vector<TicketCount> ticketCounts;
};

}  // namespace tarvik
