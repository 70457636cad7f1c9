#include "store/export_queries.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "store/printer_name_key.h"
#include "store/sql_statement.h"
#include "store/sql_transaction.h"

namespace tarvik {

namespace {

// The statements are built from these constants alone: {group} the columns grouped by,
// {printers} the condition on the printers (empty for every printer), {key} the key column of
// tickets.
const QString PeriodReports = QStringLiteral(
    "SELECT {group}, COUNT(*), CAST(SUM(tickets) AS BIGINT), CAST(SUM(amount) AS BIGINT) "
    "FROM daily_reports WHERE stamp >= ? AND stamp <= ?{printers} GROUP BY {group}");
// A stamp's reading is NULL when its bytes make no valid moment; such records are read
// grouped by their raw date and placed by it where it is a valid one.
const QString UnreadReports = QStringLiteral(
    "SELECT printer_id, stamp_year, stamp_month, stamp_day, COUNT(*), "
    "CAST(SUM(tickets) AS BIGINT), CAST(SUM(amount) AS BIGINT) FROM daily_reports "
    "WHERE stamp IS NULL{printers} GROUP BY printer_id, stamp_year, stamp_month, stamp_day");
const QString PeriodTickets = QStringLiteral(
    "SELECT printer_id, {key}, COUNT(*), "
    "CAST(SUM(CASE WHEN discount > 0 THEN 1 ELSE 0 END) AS BIGINT) FROM tickets "
    "WHERE stamp >= ? AND stamp <= ?{printers} GROUP BY printer_id, {key}");
const QString UnreadTickets = QStringLiteral(
    "SELECT printer_id, stamp_year, stamp_month, stamp_day, {key}, COUNT(*), "
    "CAST(SUM(CASE WHEN discount > 0 THEN 1 ELSE 0 END) AS BIGINT) FROM tickets "
    "WHERE stamp IS NULL{printers} GROUP BY printer_id, stamp_year, stamp_month, stamp_day, {key}");
const QString ByPrinter = QStringLiteral("printer_id");
const QString ByDate = QStringLiteral("stamp_year, stamp_month, stamp_day");

// A statement's text with a marker replaced.
QString with(QString text, const char* marker, const QString& value) {
    return text.replace(QLatin1String(marker), value);
}

// The printers of the export by their row id, and the condition and values that keep a
// statement to them.
struct Printers {
    std::map<qint64, ExportPrinter*> byId;
    QString condition;
    QVariantList ids;

    ExportPrinter* find(const QSqlQuery& row) const {
        const auto at = byId.find(row.value(0).toLongLong());
        return at == byId.end() ? nullptr : at->second;
    }
};

// The statement's text for the printers, run with the period's bounds (if any) before their ids.
QSqlQuery runFor(QSqlDatabase& db, const QString& text, const Printers& printers,
                 const QVariantList& bounds = {}) {
    return runStatement(db, with(text, "{printers}", printers.condition), bounds + printers.ids);
}

// The raw date of a row whose columns `at` to `at + 2` are a stamp's year, month and day.
QDate rawDate(const QSqlQuery& row, int at) {
    return QDate(2000 + row.value(at).toInt(), row.value(at + 1).toInt(),
                 row.value(at + 2).toInt());
}

ReportSums reportSums(const QSqlQuery& row, int at) {
    return {row.value(at).toLongLong(), row.value(at + 1).toLongLong(),
            row.value(at + 2).toLongLong()};
}

TicketSums ticketSums(const QSqlQuery& row, int at) {
    return {row.value(at).toLongLong(), row.value(at + 1).toLongLong()};
}

// The day of the period that a row of records without a reading falls on; nothing when it
// is outside the period, or when its raw date is no valid date (those are `undated`).
template <typename Sums>
std::optional<QDate> placed(const QSqlQuery& row, const ExportRequest& request, Sums sums,
                            Sums& undated) {
    const QDate day = rawDate(row, 1);
    if (!day.isValid()) {
        undated.add(sums);
        return std::nullopt;
    }
    if (day < request.from || day > request.to) {
        return std::nullopt;
    }
    return day;
}

// The printers of the request, names compared as the inventory compares them (letter case
// aside).
void readPrinters(QSqlDatabase& db, const ExportRequest& request, ExportData& data,
                  std::vector<qint64>& ids, QStringList* unknown) {
    std::set<QString> named;
    for (const QString& name : request.printers) {
        named.insert(printerNameKey(name));
    }
    const bool every = named.empty();
    QSqlQuery rows = runStatement(db, QStringLiteral("SELECT id, name, note FROM printers"));
    std::vector<std::pair<ExportPrinter, qint64>> found;
    while (rows.next()) {
        const QString name = rows.value(1).toString();
        if (every || named.erase(printerNameKey(name)) > 0) {
            found.push_back({{name, rows.value(2).toString(), {}, {}}, rows.value(0).toLongLong()});
        }
    }
    // By name as the program compares texts, the same on both databases.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first.name < b.first.name; });
    for (auto& [printer, id] : found) {
        data.printers.push_back(printer);
        ids.push_back(id);
    }
    // Those left are not in the database, each named once, as the request spells it.
    for (const QString& name : request.printers) {
        if (named.erase(printerNameKey(name)) > 0) {
            *unknown << name;
        }
    }
}

// The period's daily reports summed as the request splits them: per printer, per day, or
// per printer and day.
void readReports(QSqlDatabase& db, const ExportRequest& request, const QVariantList& bounds,
                 const Printers& printers, ExportData& data) {
    const bool perPrinter = request.reportSplit != ReportSplit::Day;
    const bool perDay = request.reportSplit != ReportSplit::Printer;
    std::map<std::pair<QString, QDate>, ReportSums> sums;
    const QString split = perPrinter && perDay ? ByPrinter + QStringLiteral(", ") + ByDate
                          : perPrinter         ? ByPrinter
                                               : ByDate;
    QSqlQuery rows = runFor(db, with(PeriodReports, "{group}", split), printers, bounds);
    const int first = (perPrinter ? 1 : 0) + (perDay ? 3 : 0);
    while (rows.next()) {
        const ExportPrinter* printer = perPrinter ? printers.find(rows) : nullptr;
        if (perPrinter && printer == nullptr) {
            continue;
        }
        const QDate day = perDay ? rawDate(rows, perPrinter ? 1 : 0) : QDate();
        sums[{printer ? printer->name : QString(), day}].add(reportSums(rows, first));
    }
    QSqlQuery unread = runFor(db, UnreadReports, printers);
    while (unread.next()) {
        ExportPrinter* printer = printers.find(unread);
        if (printer == nullptr) {
            continue;
        }
        const ReportSums read = reportSums(unread, 4);
        if (const auto day = placed(unread, request, read, printer->undatedReports)) {
            sums[{perPrinter ? printer->name : QString(), perDay ? *day : QDate()}].add(read);
        }
    }
    for (const auto& [key, sum] : sums) {
        data.reportDays.push_back({key.first, key.second, sum});
    }
}

void readTickets(QSqlDatabase& db, const ExportRequest& request, const QVariantList& bounds,
                 TicketKey key, const Printers& printers, ExportData& data) {
    const QString column =
        key == TicketKey::Conductor ? QStringLiteral("conductor") : QStringLiteral("article");
    std::map<std::pair<QString, int>, TicketSums> counts;
    QSqlQuery rows = runFor(db, with(PeriodTickets, "{key}", column), printers, bounds);
    while (rows.next()) {
        if (const ExportPrinter* printer = printers.find(rows)) {
            counts[{printer->name, rows.value(1).toInt()}].add(ticketSums(rows, 2));
        }
    }
    QSqlQuery unread = runFor(db, with(UnreadTickets, "{key}", column), printers);
    while (unread.next()) {
        ExportPrinter* printer = printers.find(unread);
        if (printer == nullptr) {
            continue;
        }
        const TicketSums read = ticketSums(unread, 5);
        if (placed(unread, request, read, printer->undatedTickets)) {
            counts[{printer->name, unread.value(4).toInt()}].add(read);
        }
    }
    for (const auto& [k, count] : counts) {
        data.ticketCounts.push_back({k.first, k.second, count});
    }
}

}  // namespace

ExportData readExport(SqlConnection& connection, const ExportRequest& request,
                      QStringList* unknown) {
    ExportData data;
    data.request = request;
    // Nothing is written: the transaction is rolled back when it goes.
    const SqlTransaction transaction(connection, SqlTransaction::Isolation::ReadOnly);
    QSqlDatabase& db = connection.database();
    std::vector<qint64> ids;
    readPrinters(db, request, data, ids, unknown);
    if (ids.empty()) {
        return data;
    }
    Printers printers;
    for (size_t i = 0; i < ids.size(); ++i) {
        printers.byId[ids[i]] = &data.printers[i];
    }
    // Every printer of the database, or only those named.
    if (!request.printers.isEmpty()) {
        QStringList marks;
        for (const qint64 id : ids) {
            marks << QStringLiteral("?");
            printers.ids << id;
        }
        printers.condition =
            QStringLiteral(" AND printer_id IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    // Stamps are read as "YYYY-MM-DD HH:MM:SS", to the minute.
    const QVariantList bounds{request.from.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"),
                              request.to.toString(Qt::ISODate) + QStringLiteral(" 23:59:59")};
    if (request.reportSplit != ReportSplit::None) {
        readReports(db, request, bounds, printers, data);
    }
    if (request.ticketKey) {
        readTickets(db, request, bounds, *request.ticketKey, printers, data);
    }
    return data;
}

}  // namespace tarvik
