/*
 * Compares a printer's reply with the payload that was sent, over offsets `from` up to but not
 * including `to`.
 */
#include "records/read_back.h"

#include <cstdint>

namespace tarvik {

bool sameText(const ReceiveBuffer& reply, const QByteArray& asked, int from, int to) {
    if (asked.size() < to) {
        return false;
    }
    bool heldEnded = false;
    bool askedEnded = false;
    for (int offset = from; offset < to; ++offset) {
        // Each flag stays set after its side's first zero, so 41 00 58 matches 41 00 59.
        heldEnded = heldEnded || reply.payload(offset) == 0;
        askedEnded = askedEnded || asked.at(offset) == 0;
        const uint8_t held = heldEnded ? 0 : reply.payload(offset);
        const auto wanted = static_cast<uint8_t>(askedEnded ? 0 : asked.at(offset));
        if (held != wanted) {
            return false;
        }
    }
    return true;
}

bool sameBytes(const ReceiveBuffer& reply, const QByteArray& asked, int from, int to) {
    // Keeps at() below inside the array.
    if (asked.size() < to) {
        return false;
    }
    for (int offset = from; offset < to; ++offset) {
        // Where char is signed, an uncast 0xC8 would compare as -56, not 200.
        if (reply.payload(offset) != static_cast<uint8_t>(asked.at(offset))) {
            return false;
        }
    }
    return true;
}

}  // namespace tarvik
