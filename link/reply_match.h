#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace tarvik {

// Decides whether a complete frame (positions 0..) answers the request in flight.
using ReplyMatch = std::function<bool(std::span<const uint8_t> frame)>;

// Any reply under `code`.
ReplyMatch answeredByCode(uint8_t code);
// A reply under `code` whose payload begins with `number` (`width` bytes, little-endian).
ReplyMatch answeredByRecord(uint8_t code, uint16_t number, int width);
// A reply under `code` whose payload begins with a 16-bit number of at least `number`: the
// device may answer with a later record when the one asked for does not exist.
ReplyMatch answeredByRecordFrom(uint8_t code, uint16_t number);

// Payload byte `offset` of a frame, or -1 when the length byte or the frame does not cover it.
int framePayloadByte(std::span<const uint8_t> frame, int offset);

}  // namespace tarvik
