/*
 * Reads one printer's reports and tickets back from their tables into the record types, so that
 * tests can compare them with what was stored. The queries pick the printer by name and sort by
 * number, and the rows are turned into records by column position.
 */
#include "tests/store_support/stored_records.h"

namespace tarvik::testing {

namespace {

// Expects minute, hour, day, month and year in columns 1 to 5, so both queries must keep them
// right after the number.
RawStamp stampOf(const QVariantList& row) {
    return RawStamp{uint8_t(row[1].toInt()), uint8_t(row[2].toInt()), uint8_t(row[3].toInt()),
                    uint8_t(row[4].toInt()), uint8_t(row[5].toInt())};
}

}  // namespace

// The column order in the query and the indexes below must change together. A printer that is not
// in the database gives an empty list.
std::vector<DailyReportRecord> storedReports(RawDatabase& raw, const QString& printer) {
    std::vector<DailyReportRecord> reports;
    for (const QVariantList& row : raw.rows(
             QStringLiteral("SELECT r.number, r.stamp_minute, r.stamp_hour, r.stamp_day, "
                            "r.stamp_month, r.stamp_year, r.tickets, r.tickets_in_all, r.amount "
                            "FROM daily_reports r JOIN printers p ON p.id = r.printer_id "
                            "WHERE p.name = ? ORDER BY r.number"),
             {printer})) {
        reports.push_back(DailyReportRecord{row[0].toInt(), stampOf(row), row[6].toInt(),
                                            row[7].toLongLong(), row[8].toLongLong()});
    }
    return reports;
}

std::vector<TicketRecord> storedTickets(RawDatabase& raw, const QString& printer) {
    std::vector<TicketRecord> tickets;
    for (const QVariantList& row :
         raw.rows(QStringLiteral("SELECT t.number, t.stamp_minute, t.stamp_hour, t.stamp_day, "
                                 "t.stamp_month, t.stamp_year, t.report, t.article, t.ordinal, "
                                 "t.tickets_in_all, t.discount, t.conductor FROM tickets t "
                                 "JOIN printers p ON p.id = t.printer_id WHERE p.name = ? "
                                 "ORDER BY t.number"),
                  {printer})) {
        // Only column 9, the running count of tickets, is read as 64 bits; the other numbers fit
        // an int.
        tickets.push_back(TicketRecord{row[0].toInt(), stampOf(row), row[6].toInt(), row[7].toInt(),
                                       row[8].toInt(), row[9].toLongLong(), row[10].toInt(),
                                       row[11].toInt()});
    }
    return tickets;
}

}  // namespace tarvik::testing
