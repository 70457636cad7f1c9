/*
 * Converts times to and from the form the database columns hold, with NULL for an invalid one.
 */
#include "store/sql_time.h"

namespace tarvik {

QVariant momentValue(const QDateTime& moment) {
    if (!moment.isValid()) {
        return QVariant();
    }
    // Converted to UTC first, because the Z appended here states UTC.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

QVariant wallClockValue(const RawStamp& stamp) {
    const auto moment = stamp.moment();
    if (!moment) {
        return QVariant();
    }
    return moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime momentFrom(const QVariant& value) {
    if (value.isNull()) {
        return QDateTime();
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime().toUTC();
    }
    // The stored text ends in Z, so it parses as UTC and not as local time.
    QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return moment.toUTC();
}

}  // namespace tarvik
