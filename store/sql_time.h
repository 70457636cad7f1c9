#pragma once

#include <QDateTime>
#include <QVariant>

#include "records/readout_records.h"

namespace tarvik {

// Moments and clock readings as both databases take them: text that PostgreSQL reads into its
// timestamp types and that SQLite keeps as it is, ordered as text the way it is in time.

// A moment in UTC, "YYYY-MM-DD HH:MM:SS.SSSZ"; NULL for an invalid one.
QVariant momentValue(const QDateTime& moment);
// A stamp's reading, "YYYY-MM-DD HH:MM:SS"; NULL when its bytes make no valid moment.
QVariant wallClockValue(const RawStamp& stamp);
// A day, "YYYY-MM-DD"; NULL for an invalid one.
QVariant dayValue(const QDate& day);
// A day column read back (PostgreSQL hands out a QDate, SQLite the text).
QDate dayFrom(const QVariant& value);
// A moment column read back (PostgreSQL hands out a QDateTime, SQLite the text), in UTC.
QDateTime momentFrom(const QVariant& value);

}  // namespace tarvik
