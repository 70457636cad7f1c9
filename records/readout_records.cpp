/*
 * Checks a raw stamp's calendar date and clock ranges before building its moment; 30 February
 * gives nothing.
 */
#include "records/readout_records.h"

namespace tarvik {

std::optional<QDateTime> RawStamp::moment() const {
    const QDate date(2000 + year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return QDateTime(date, QTime(hour, minute), Qt::UTC);
}

}  // namespace tarvik
