#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "records/readout_records.h"

namespace tarvik {

// A stamp's columns: its five raw bytes ("<prefix>_minute" ... "<prefix>_year"), then its
// reading ("<prefix>", NULL when the bytes make no valid moment).
QStringList stampColumns(const QString& prefix);
QVariantList stampValues(const RawStamp& stamp);
// The raw bytes read back from five columns from `first` on.
RawStamp stampFrom(const QSqlQuery& query, int first);

// How a kind of record is kept: its table, its name in the gap and conflict tables, and its
// columns after the number and the stamp (the conflict table has columns of the same names).
template <typename Record>
struct RecordRows;

template <>
struct RecordRows<DailyReportRecord> {
    static QString table() { return QStringLiteral("daily_reports"); }
    static QString kind() { return QStringLiteral("report"); }
    static QStringList valueColumns();
    static QVariantList values(const DailyReportRecord& report);
    // The record from the columns "number", the five stamp bytes and the value columns.
    static DailyReportRecord from(const QSqlQuery& query);
};

template <>
struct RecordRows<TicketRecord> {
    static QString table() { return QStringLiteral("tickets"); }
    static QString kind() { return QStringLiteral("ticket"); }
    static QStringList valueColumns();
    static QVariantList values(const TicketRecord& ticket);
    static TicketRecord from(const QSqlQuery& query);
};

// "number", the stamp's five bytes and the kind's values: the columns RecordRows reads from.
template <typename Record>
QString recordColumns() {
    return (QStringList{QStringLiteral("number")} +
            stampColumns(QStringLiteral("stamp")).mid(0, 5) + RecordRows<Record>::valueColumns())
        .join(QStringLiteral(", "));
}

// The columns a record is written to, and its values in their order.
template <typename Record>
QStringList insertedColumns() {
    return QStringList{QStringLiteral("number")} + stampColumns(QStringLiteral("stamp")) +
           RecordRows<Record>::valueColumns();
}

template <typename Record>
QVariantList recordValues(const Record& record) {
    return QVariantList{record.number} + stampValues(record.stamp) +
           RecordRows<Record>::values(record);
}

}  // namespace tarvik
