/*
 * Turns dates and times into column values and back: an invalid one is stored as NULL, and NULL
 * reads back as invalid.
 */
#include "store/sql_time.h"

namespace tarvik {

QVariant momentValue(const QDateTime& moment) {
    if (!moment.isValid()) {
        return QVariant();
    }
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

QVariant wallClockValue(const RawStamp& stamp) {
    const auto moment = stamp.moment();
    if (!moment) {
        return QVariant();
    }
    // No zone conversion and no Z, unlike momentValue: the reading stays as it is.
    return moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant dayValue(const QDate& day) {
    return day.isValid() ? QVariant(day.toString(Qt::ISODate)) : QVariant();
}

QDate dayFrom(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate) {
        return value.toDate();
    }
    // Ten characters hold the date alone, so "2024-05-01 10:20:30" still gives 2024-05-01.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QDateTime momentFrom(const QVariant& value) {
    if (value.isNull()) {
        return QDateTime();
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime().toUTC();
    }
    // The Z that momentValue appends makes this parse as UTC; text without a zone would count as
    // local time.
    QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return moment.toUTC();
}

}  // namespace tarvik
