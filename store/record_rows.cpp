/*
 * Translates daily reports and tickets between their structs and database rows. For each kind,
 * valueColumns, values and from agree on the order of the fields by position alone, so a change to
 * one has to be made in all three. A stamp is written as six columns but read from its five bytes,
 * since the sixth is derived from them.
 */
#include "store/record_rows.h"

#include <QVariant>

#include "store/sql_time.h"

namespace tarvik {

namespace {

// The first value column of a record read as "number", five stamp bytes, then its values.
constexpr int kFirstValue = 6;

}  // namespace

// The order must match stampValues. The prefix "stamp" gives stamp_minute, stamp_hour, stamp_day,
// stamp_month, stamp_year and stamp.
QStringList stampColumns(const QString& prefix) {
    return {prefix + QStringLiteral("_minute"), prefix + QStringLiteral("_hour"),
            prefix + QStringLiteral("_day"),    prefix + QStringLiteral("_month"),
            prefix + QStringLiteral("_year"),   prefix};
}

QVariantList stampValues(const RawStamp& stamp) {
    return {int(stamp.minute), int(stamp.hour), int(stamp.day),
            int(stamp.month),  int(stamp.year), wallClockValue(stamp)};
}

// With first = 1 the bytes come from columns 1 to 5, which leaves column 6 for the first value. A
// query that also selected the reading there would shift the values by one.
RawStamp stampFrom(const QSqlQuery& query, int first) {
    const auto byte = [&](int column) { return uint8_t(query.value(first + column).toInt()); };
    return RawStamp{byte(0), byte(1), byte(2), byte(3), byte(4)};
}

QStringList RecordRows<DailyReportRecord>::valueColumns() {
    return {QStringLiteral("tickets"), QStringLiteral("tickets_in_all"), QStringLiteral("amount")};
}

// By the table's check ticketsInAll can reach 4294967295, past a signed 32-bit int, so it travels
// as 64 bits and is read back with toLongLong.
QVariantList RecordRows<DailyReportRecord>::values(const DailyReportRecord& report) {
    return {report.tickets, qint64(report.ticketsInAll), qint64(report.amount)};
}

DailyReportRecord RecordRows<DailyReportRecord>::from(const QSqlQuery& query) {
    DailyReportRecord report;
    report.number = query.value(0).toInt();
    report.stamp = stampFrom(query, 1);
    report.tickets = query.value(kFirstValue).toInt();
    report.ticketsInAll = query.value(kFirstValue + 1).toLongLong();
    report.amount = query.value(kFirstValue + 2).toLongLong();
    return report;
}

QStringList RecordRows<TicketRecord>::valueColumns() {
    return {QStringLiteral("report"),   QStringLiteral("article"),
            QStringLiteral("ordinal"),  QStringLiteral("tickets_in_all"),
            QStringLiteral("discount"), QStringLiteral("conductor")};
}

QVariantList RecordRows<TicketRecord>::values(const TicketRecord& ticket) {
    return {ticket.report,   ticket.article,  ticket.ordinal, qint64(ticket.ticketsInAll),
            ticket.discount, ticket.conductor};
}

// The values are columns 6 to 11 in the order of valueColumns; ticketsInAll, the fourth, is column
// 9.
TicketRecord RecordRows<TicketRecord>::from(const QSqlQuery& query) {
    TicketRecord ticket;
    ticket.number = query.value(0).toInt();
    ticket.stamp = stampFrom(query, 1);
    ticket.report = query.value(kFirstValue).toInt();
    ticket.article = query.value(kFirstValue + 1).toInt();
    ticket.ordinal = query.value(kFirstValue + 2).toInt();
    ticket.ticketsInAll = query.value(kFirstValue + 3).toLongLong();
    ticket.discount = query.value(kFirstValue + 4).toInt();
    ticket.conductor = query.value(kFirstValue + 5).toInt();
    return ticket;
}

}  // namespace tarvik
