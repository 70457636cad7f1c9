/*
 * Builds outgoing frames; the regular and the long form share one assembler and differ only in the
 * length byte they pass to it. Callers must keep to the size limits, since asserts vanish in
 * builds with NDEBUG.
 */
#include "sim/frame.h"

#include <cassert>

namespace tarvik::sim {

namespace {

Bytes assemble(std::uint8_t code, std::uint8_t length, ByteView payload) {
    Bytes frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(kFrameStart);
    frame.push_back(code);
    frame.push_back(length);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(kFrameEnd);
    return frame;
}

}  // namespace

Bytes makeFrame(std::uint8_t code, ByteView payload) {
    assert(payload.size() <= 255);
    return assemble(code, static_cast<std::uint8_t>(payload.size()), payload);
}

Bytes makeLongFrame(std::uint8_t code, ByteView payload) {
    assert(!payload.empty() && payload.size() <= 256);
    // 256 bytes give length byte 255. An empty payload is ruled out because 0 - 1 would wrap.
    return assemble(code, static_cast<std::uint8_t>(payload.size() - 1), payload);
}

Bytes makeRefusal(std::uint8_t code, std::uint16_t family) {
    // Refusal 0xF5 for family 0x5441 becomes 5F F5 02 54 41 0D.
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(family >> 8),
                                    static_cast<std::uint8_t>(family & 0xFF)};
    return makeFrame(code, payload);
}

}  // namespace tarvik::sim
