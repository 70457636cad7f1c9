#pragma once

#include <QString>

#include "link/rx_buffer.h"
#include "records/readout_records.h"
#include "window/regional.h"

namespace tarvik {

// The date and time texts of a stamp of the read-outs.
struct StampTexts {
    QString date;
    QString time;
};

// A stamp is five plain bytes: minute, hour, day, month, year - 2000. The date is shown in the
// short date format and the time (seconds 0) in the long time format; each falls back by itself
// to its raw bytes (day.month.year and hour:minute) when they make no valid date or time.
StampTexts DecodeStampBlock(const ReceiveBuffer& reply, int offset, const Regional& regional);
// The same five bytes kept as the printer holds them.
RawStamp rawStampAt(const ReceiveBuffer& reply, int offset);

// A copy of the received frame in which everything after its payload reads as zero, so a field
// that a short reply does not carry reads as 0, never as the end byte or older bytes.
ReceiveBuffer replyPayload(const ReceiveBuffer& rx);

}  // namespace tarvik
