#include "store/export_queries.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>

#include "store/sql_statement.h"
#include "store/sql_transaction.h"

namespace tarvik {

namespace {

// A stamp's reading is NULL when its bytes make no valid moment; such records are read
// grouped by their raw date and placed by it where it is a valid one.
const QString DatedReports = QStringLiteral(
    "SELECT printer_id, stamp_year, stamp_month, stamp_day, COUNT(*), "
    "CAST(SUM(tickets) AS BIGINT), CAST(SUM(amount) AS BIGINT) FROM daily_reports "
    "WHERE stamp >= ? AND stamp <= ? "
    "GROUP BY printer_id, stamp_year, stamp_month, stamp_day");
const QString UnreadReports = QStringLiteral(
    "SELECT printer_id, stamp_year, stamp_month, stamp_day, COUNT(*), "
    "CAST(SUM(tickets) AS BIGINT), CAST(SUM(amount) AS BIGINT) FROM daily_reports "
    "WHERE stamp IS NULL GROUP BY printer_id, stamp_year, stamp_month, stamp_day");
// %1: the key column, conductor or article (never an outside text).
const QString DatedTickets = QStringLiteral(
    "SELECT printer_id, %1, COUNT(*), "
    "CAST(SUM(CASE WHEN discount > 0 THEN 1 ELSE 0 END) AS BIGINT) FROM tickets "
    "WHERE stamp >= ? AND stamp <= ? GROUP BY printer_id, %1");
const QString UnreadTickets = QStringLiteral(
    "SELECT printer_id, stamp_year, stamp_month, stamp_day, %1, COUNT(*), "
    "CAST(SUM(CASE WHEN discount > 0 THEN 1 ELSE 0 END) AS BIGINT) FROM tickets "
    "WHERE stamp IS NULL GROUP BY printer_id, stamp_year, stamp_month, stamp_day, %1");

// The printers of the export by their row id.
using Printers = std::map<qint64, ExportPrinter*>;

// Hands each row whose first column is the id of a printer of the export to `take`.
template <typename Take>
void eachRow(QSqlQuery rows, const Printers& printers, Take take) {
    while (rows.next()) {
        if (const auto at = printers.find(rows.value(0).toLongLong()); at != printers.end()) {
            take(rows, *at->second);
        }
    }
}

// The raw date of a row whose columns 1 to 3 are a stamp's year, month and day.
QDate rawDate(const QSqlQuery& row) {
    return QDate(2000 + row.value(1).toInt(), row.value(2).toInt(), row.value(3).toInt());
}

// The day of the period that a row of records without a reading falls on, if any; the records
// of a row whose raw date is no valid one (their number in column `count`) are undated.
std::optional<QDate> placed(const QSqlQuery& row, const ExportRequest& request, int count,
                            int64_t& undated) {
    const QDate day = rawDate(row);
    if (!day.isValid()) {
        undated += row.value(count).toLongLong();
        return std::nullopt;
    }
    if (day < request.from || day > request.to) {
        return std::nullopt;
    }
    return day;
}

void readPrinters(QSqlDatabase& db, const ExportRequest& request, ExportData& data,
                  std::vector<qint64>& ids, QStringList* unknown) {
    QSqlQuery rows = runStatement(db, QStringLiteral("SELECT id, name, note FROM printers"));
    std::vector<std::pair<ExportPrinter, qint64>> found;
    while (rows.next()) {
        const QString name = rows.value(1).toString();
        if (request.printers.isEmpty() || request.printers.contains(name)) {
            found.push_back({{name, rows.value(2).toString(), 0, 0}, rows.value(0).toLongLong()});
        }
    }
    // By name as the program compares texts, the same on both databases.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first.name < b.first.name; });
    for (auto& [printer, id] : found) {
        data.printers.push_back(printer);
        ids.push_back(id);
    }
    for (const QString& name : request.printers) {
        const bool known = std::any_of(data.printers.begin(), data.printers.end(),
                                       [&](const ExportPrinter& p) { return p.name == name; });
        if (!known && !unknown->contains(name)) {
            *unknown << name;
        }
    }
}

void readReports(QSqlDatabase& db, const ExportRequest& request, const QVariantList& bounds,
                 const Printers& printers, ExportData& data) {
    std::map<std::pair<QString, QDate>, ReportDay> days;
    const auto add = [&](const QSqlQuery& row, const ExportPrinter& printer, QDate day) {
        ReportDay& sums = days[{printer.name, day}];
        sums.printer = printer.name;
        sums.day = day;
        sums.reports += row.value(4).toLongLong();
        sums.tickets += row.value(5).toLongLong();
        sums.amount += row.value(6).toLongLong();
    };
    eachRow(runStatement(db, DatedReports, bounds), printers,
            [&](const QSqlQuery& row, ExportPrinter& printer) { add(row, printer, rawDate(row)); });
    eachRow(runStatement(db, UnreadReports), printers,
            [&](const QSqlQuery& row, ExportPrinter& printer) {
                if (const auto day = placed(row, request, 4, printer.undatedReports)) {
                    add(row, printer, *day);
                }
            });
    for (auto& [key, sums] : days) {
        data.reportDays.push_back(sums);
    }
}

void readTickets(QSqlDatabase& db, const ExportRequest& request, const QVariantList& bounds,
                 TicketKey key, const Printers& printers, ExportData& data) {
    const QString column =
        key == TicketKey::Conductor ? QStringLiteral("conductor") : QStringLiteral("article");
    std::map<std::pair<QString, int>, TicketCount> counts;
    // The key in column `at`, the tickets and the discounted ones in the two after `from`.
    const auto add = [&](const ExportPrinter& printer, const QSqlQuery& row, int at, int from) {
        const int number = row.value(at).toInt();
        TicketCount& count = counts[{printer.name, number}];
        count.printer = printer.name;
        count.key = number;
        count.tickets += row.value(from).toLongLong();
        count.discounted += row.value(from + 1).toLongLong();
    };
    eachRow(runStatement(db, DatedTickets.arg(column), bounds), printers,
            [&](const QSqlQuery& row, ExportPrinter& printer) { add(printer, row, 1, 2); });
    eachRow(runStatement(db, UnreadTickets.arg(column)), printers,
            [&](const QSqlQuery& row, ExportPrinter& printer) {
                if (placed(row, request, 5, printer.undatedTickets)) {
                    add(printer, row, 4, 5);
                }
            });
    for (auto& [k, count] : counts) {
        data.ticketCounts.push_back(count);
    }
}

}  // namespace

ExportData readExport(SqlConnection& connection, const ExportRequest& request,
                      std::optional<TicketKey> key, QStringList* unknown) {
    ExportData data;
    data.request = request;
    // Nothing is written: the transaction is rolled back when it goes.
    const SqlTransaction transaction(connection, SqlTransaction::Isolation::ReadOnly);
    QSqlDatabase& db = connection.database();
    std::vector<qint64> ids;
    readPrinters(db, request, data, ids, unknown);
    Printers printers;
    for (size_t i = 0; i < ids.size(); ++i) {
        printers[ids[i]] = &data.printers[i];
    }
    // Stamps are read as "YYYY-MM-DD HH:MM:SS", to the minute.
    const QVariantList bounds{request.from.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"),
                              request.to.toString(Qt::ISODate) + QStringLiteral(" 23:59:59")};
    readReports(db, request, bounds, printers, data);
    if (key) {
        readTickets(db, request, bounds, *key, printers, data);
    }
    return data;
}

}  // namespace tarvik
