/*
 * Builds the predicates that pair a frame with its request; each captures its code and number by
 * value, so it outlives the call that made it, and reads the payload through one bounds-checked
 * accessor.
 */
#include "link/reply_match.h"

#include "link/frame.h"

namespace tarvik {

namespace {

// The number at the head of the payload, when the length byte covers it.
int leadingNumber(std::span<const uint8_t> frame, int width) {
    int value = 0;
    // Goes from the highest byte down: with width 2, payload bytes 0x2C 0x01 give 0x012C, 300.
    for (int i = width - 1; i >= 0; --i) {
        const int byte = framePayloadByte(frame, i);
        if (byte < 0) {
            // The -1 equals no uint16_t and is below even 0, so both record matches refuse a short
            // payload.
            return -1;
        }
        value = (value << 8) | byte;
    }
    return value;
}

bool underCode(std::span<const uint8_t> frame, uint8_t code) {
    return frame.size() >= 2 && frame[1] == code;
}

}  // namespace

int framePayloadByte(std::span<const uint8_t> frame, int offset) {
    if (frame.size() < 3 || offset < 0 || offset >= frame[2]) {
        return -1;
    }
    const auto at = static_cast<size_t>(offset) + 3;
    return at < frame.size() ? frame[at] : -1;
}

ReplyMatch answeredByCode(uint8_t code) {
    return [code](std::span<const uint8_t> frame) { return underCode(frame, code); };
}

ReplyMatch answeredByRecord(uint8_t code, uint16_t number, int width) {
    return [code, number, width](std::span<const uint8_t> frame) {
        return underCode(frame, code) && leadingNumber(frame, width) == number;
    };
}

ReplyMatch answeredByRecordFrom(uint8_t code, uint16_t number) {
    return [code, number](std::span<const uint8_t> frame) {
        return underCode(frame, code) && leadingNumber(frame, 2) >= number;
    };
}

}  // namespace tarvik
