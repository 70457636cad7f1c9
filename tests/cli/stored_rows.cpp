/*
 * Reads back, with its own SQL, what a database holds of one printer, so that tests can compare it
 * with what they expect. The entry point opens the database, fills maps of records and stamp texts
 * keyed by number, then counts rows, and last takes the newest snapshot and the run outcomes. One
 * helper builds the condition and its bound values for the queries on record tables, which must
 * therefore name the printer table p and the record table r.
 */
#include "tests/cli/stored_rows.h"

#include "tests/store_support/raw_database.h"
#include "tests/store_support/stored_records.h"

namespace tarvik::testing {

namespace {

// "p.name = ?" and, for one history, the history of the rows "r" too, with its values.
std::pair<QString, QVariantList> whereOf(const QString& printer, int history) {
    // Zero means every history: the second placeholder goes together with its value, since values
    // are bound by position and the counts must agree.
    if (history == 0) {
        return {QStringLiteral("p.name = ?"), {printer}};
    }
    return {QStringLiteral("p.name = ? AND r.history = ?"), {printer, history}};
}

// The stamp readings of a record table, by number; the table's name is the test's own text.
std::map<int, std::optional<QString>> moments(RawDatabase& raw, const QString& table,
                                              const QString& printer, int history) {
    const auto [where, values] = whereOf(printer, history);
    std::map<int, std::optional<QString>> byNumber;
    for (const QVariantList& row :
         raw.rows(QStringLiteral("SELECT r.number, CAST(r.stamp AS TEXT) FROM %1 r "
                                 "JOIN printers p ON p.id = r.printer_id WHERE %2")
                      .arg(table, where),
                  values)) {
        // A null stamp text still gets an entry, so a row without a moment differs from a missing
        // row.
        byNumber[row[0].toInt()] =
            row[1].isNull() ? std::nullopt : std::optional<QString>(row[1].toString());
    }
    return byNumber;
}

// Counts rows, not distinct numbers: with history 0, number 7 held in histories 1 and 2 counts as
// 2 here but fills one map entry.
int rowsOf(RawDatabase& raw, const QString& table, const QString& printer, int history) {
    const auto [where, values] = whereOf(printer, history);
    return raw
        .value(QStringLiteral("SELECT COUNT(*) FROM %1 r JOIN printers p ON p.id = r.printer_id "
                              "WHERE %2")
                   .arg(table, where),
               values)
        .toInt();
}

// Takes five neighbouring columns starting at first, in the order minute, hour, day, month, year
// of the SELECT below. Each is cut to a byte, so 256 would read as 0.
RawStamp stampAt(const QVariantList& row, int first) {
    return {uint8_t(row[first].toInt()), uint8_t(row[first + 1].toInt()),
            uint8_t(row[first + 2].toInt()), uint8_t(row[first + 3].toInt()),
            uint8_t(row[first + 4].toInt())};
}

}  // namespace

std::optional<StoredRows> storedRows(const QString& url, const QString& printer, QString& error,
                                     int history) {
    RawDatabase raw(url);
    if (!raw.isOpen()) {
        // The error text is set only on this path; a printer with no rows is no error and gives
        // counts of 0.
        error = QStringLiteral("cannot open ") + url;
        return std::nullopt;
    }
    StoredRows rows;
    for (const DailyReportRecord& r : storedReports(raw, printer, history)) {
        rows.reports[r.number] = r;
    }
    for (const TicketRecord& t : storedTickets(raw, printer, history)) {
        rows.tickets[t.number] = t;
    }
    rows.reportMoments = moments(raw, QStringLiteral("daily_reports"), printer, history);
    rows.ticketMoments = moments(raw, QStringLiteral("tickets"), printer, history);
    rows.reportRows = rowsOf(raw, QStringLiteral("daily_reports"), printer, history);
    rows.ticketRows = rowsOf(raw, QStringLiteral("tickets"), printer, history);
    rows.conflictRows = rowsOf(raw, QStringLiteral("record_conflicts"), printer, history);
    // The history does not narrow this query. For equal taken values the higher run_id wins, so
    // the choice is repeatable.
    const auto state = raw.rows(
        QStringLiteral("SELECT s.run_id, s.report, s.tickets_in_period, s.tickets_in_all, "
                       "s.last_ticket, s.article_reset_minute, s.article_reset_hour, "
                       "s.article_reset_day, s.article_reset_month, s.article_reset_year, "
                       "s.turnover_reset_minute, s.turnover_reset_hour, s.turnover_reset_day, "
                       "s.turnover_reset_month, s.turnover_reset_year, s.grand_total "
                       "FROM state_snapshots s JOIN printers p ON p.id = s.printer_id "
                       "WHERE p.name = ? ORDER BY s.taken DESC, s.run_id DESC LIMIT 1"),
        {printer});
    if (!state.empty()) {
        const QVariantList& s = state.front();
        // The indexes follow the SELECT list: 5 to 9 are the article reset, 10 to 14 the turnover
        // reset, 15 the grand total. A column added in between shifts them all.
        rows.state = StateSnapshot{s[1].toInt(),  s[2].toInt(),   s[3].toLongLong(), s[4].toInt(),
                                   stampAt(s, 5), stampAt(s, 10), s[15].toLongLong()};
        // Bound to the run_id of the snapshot just read, so totals of older runs stay out.
        for (const QVariantList& t :
             raw.rows(QStringLiteral("SELECT conductor, quantity, amount FROM conductor_totals "
                                     "WHERE run_id = ? ORDER BY conductor"),
                      {s[0]})) {
            rows.conductors.push_back({t[0].toInt(), t[1].toInt(), t[2].toLongLong()});
        }
    }
    // Here r is the run table, and runs of every history are listed; the id orders runs with the
    // same start.
    for (const QVariantList& run : raw.rows(
             QStringLiteral("SELECT r.outcome FROM harvest_runs r JOIN printers p "
                            "ON p.id = r.printer_id WHERE p.name = ? ORDER BY r.started, r.id"),
             {printer})) {
        rows.runs.push_back(run[0].toString());
    }
    return rows;
}

}  // namespace tarvik::testing
