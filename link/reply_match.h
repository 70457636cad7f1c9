#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace tarvik {

// How a complete reply frame stands to the outstanding request.
enum class ReplyFit {
    None,      // it answers some other request, or none
    Record,    // it answers this request and names the record asked for
    CodeOnly,  // it answers this request's code; the reply names no record
};

// Decides whether a frame (positions 0.. of a complete frame) answers the outstanding request.
using ReplyMatch = std::function<ReplyFit(std::span<const uint8_t> frame)>;

// Any reply under `code`, which names no record.
ReplyMatch answeredByCode(uint8_t code);
// A reply under `code` whose payload begins with `number` (`width` bytes, little-endian).
ReplyMatch answeredByRecord(uint8_t code, uint16_t number, int width);
// An acknowledgement under `code`: when it carries a payload, its first byte names `number`.
ReplyMatch acknowledgedRecord(uint8_t code, uint8_t number);
// A reply under `code` whose payload begins with a 16-bit number of at least `number`: the
// device may answer with a later record when the one asked for does not exist.
ReplyMatch answeredByRecordFrom(uint8_t code, uint16_t number);

// Payload byte `offset` of a frame, or nothing when the length byte does not cover it.
int framePayloadByte(std::span<const uint8_t> frame, int offset);

}  // namespace tarvik
