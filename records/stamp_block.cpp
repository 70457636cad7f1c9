/*
 * Lifts five-byte stamps out of a reply, raw or as display texts, and cuts a received frame down
 * to its header and payload.
 */
#include "records/stamp_block.h"

#include <QDate>
#include <QTime>

#include "link/encodings.h"

namespace tarvik {

StampTexts DecodeStampBlock(const ReceiveBuffer& reply, int offset, const Regional& regional) {
    const RawStamp s = rawStampAt(reply, offset);
    StampTexts texts;
    const QTime time(s.hour, s.minute, 0);
    // The byte helpers count the three header bytes too, so a stamp at payload offset 2 is passed
    // as 5, and its day, two bytes further, as 7.
    texts.time = s.hour <= 23 && s.minute <= 59 && time.isValid() ? regional.longTime(time)
                                                                  : bytes2time(reply, offset + 3);
    const QDate date(2000 + s.year, s.month, s.day);
    texts.date = date.isValid() ? regional.shortDate(date) : bytes2date(reply, offset + 2 + 3);
    return texts;
}

RawStamp rawStampAt(const ReceiveBuffer& reply, int offset) {
    return {reply.payload(offset), reply.payload(offset + 1), reply.payload(offset + 2),
            reply.payload(offset + 3), reply.payload(offset + 4)};
}

ReceiveBuffer replyPayload(const ReceiveBuffer& rx) {
    ReceiveBuffer copy;
    // Start byte, code and length byte, then the payload: elements 1 to L + 3.
    const int last = rx[3] + 3;
    // With a length byte of 2, elements 1 to 5 are copied and the end byte at 6 stays behind.
    for (int element = 1; element <= last; ++element) {
        copy.set(element, rx[element]);
    }
    return copy;
}

}  // namespace tarvik
