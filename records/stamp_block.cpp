#include "records/stamp_block.h"

#include <QDate>
#include <QTime>

#include "link/encodings.h"

namespace tarvik {

StampTexts DecodeStampBlock(const ReceiveBuffer& reply, int offset, const Regional& regional) {
    const int minute = reply.payload(offset);
    const int hour = reply.payload(offset + 1);
    const int day = reply.payload(offset + 2);
    const int month = reply.payload(offset + 3);
    const int year = reply.payload(offset + 4);

    StampTexts texts;
    const QTime time(hour, minute, 0);
    texts.time = hour <= 23 && minute <= 59 && time.isValid() ? regional.longTime(time)
                                                              : bytes2time(reply, offset + 3);
    const QDate date(2000 + year, month, day);
    texts.date = date.isValid() ? regional.shortDate(date) : bytes2date(reply, offset + 2 + 3);
    return texts;
}

ReceiveBuffer replyPayload(const ReceiveBuffer& rx) {
    ReceiveBuffer copy;
    // Start byte, code and length byte, then the payload: elements 1 to L + 3.
    const int last = rx[3] + 3;
    for (int element = 1; element <= last; ++element) {
        copy.set(element, rx[element]);
    }
    return copy;
}

}  // namespace tarvik
