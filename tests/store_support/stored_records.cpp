/*
 * Reads one printer's stored reports or tickets back into records, so that tests can compare them
 * with what was harvested. Each public function gives its own SELECT to rowsOf(), which adds the
 * printer, the history and the order, then builds records from the rows by column position. A
 * change to a column list therefore has to be matched in the indexes used below it.
 */
#include "tests/store_support/stored_records.h"

namespace tarvik::testing {

namespace {

// The rows of the printer (and history) from the query's text up to its WHERE clause.
std::vector<QVariantList> rowsOf(RawDatabase& raw, const QString& select, const QString& printer,
                                 int history) {
    // The alias is the last word of the query, so "... FROM tickets t" gives "t". The text passed
    // in must end with it.
    const QString alias = select.section(QLatin1Char(' '), -1);
    // arg() applies to the added literal alone; the caller's text is not searched for
    // placeholders.
    QString query = select + QStringLiteral(
                                 " JOIN printers p ON p.id = %1.printer_id WHERE "
                                 "p.name = ?")
                                 .arg(alias);
    QVariantList values{printer};
    // With 0 the condition is left out and every history is returned, one after the other.
    if (history > 0) {
        query += QStringLiteral(" AND %1.history = ?").arg(alias);
        values << history;
    }
    return raw.rows(query + QStringLiteral(" ORDER BY %1.history, %1.number").arg(alias), values);
}

// Expects the number in column 0 and the stamp in columns 1 to 5, from minute to year, as both
// queries below select them.
RawStamp stampOf(const QVariantList& row) {
    return RawStamp{uint8_t(row[1].toInt()), uint8_t(row[2].toInt()), uint8_t(row[3].toInt()),
                    uint8_t(row[4].toInt()), uint8_t(row[5].toInt())};
}

}  // namespace

std::vector<DailyReportRecord> storedReports(RawDatabase& raw, const QString& printer,
                                             int history) {
    std::vector<DailyReportRecord> reports;
    for (const QVariantList& row :
         rowsOf(raw,
                QStringLiteral("SELECT r.number, r.stamp_minute, r.stamp_hour, r.stamp_day, "
                               "r.stamp_month, r.stamp_year, r.tickets, r.tickets_in_all, "
                               "r.amount FROM daily_reports r"),
                printer, history)) {
        // Columns 6 to 8 follow the stamp; the last two are read as 64-bit values.
        reports.push_back(DailyReportRecord{row[0].toInt(), stampOf(row), row[6].toInt(),
                                            row[7].toLongLong(), row[8].toLongLong()});
    }
    return reports;
}

std::vector<TicketRecord> storedTickets(RawDatabase& raw, const QString& printer, int history) {
    std::vector<TicketRecord> tickets;
    for (const QVariantList& row :
         rowsOf(raw,
                QStringLiteral("SELECT t.number, t.stamp_minute, t.stamp_hour, t.stamp_day, "
                               "t.stamp_month, t.stamp_year, t.report, t.article, t.ordinal, "
                               "t.tickets_in_all, t.discount, t.conductor FROM tickets t"),
                printer, history)) {
        tickets.push_back(TicketRecord{row[0].toInt(), stampOf(row), row[6].toInt(), row[7].toInt(),
                                       row[8].toInt(), row[9].toLongLong(), row[10].toInt(),
                                       row[11].toInt()});
    }
    return tickets;
}

}  // namespace tarvik::testing
