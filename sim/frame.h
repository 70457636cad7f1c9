// Frames on the line: 5F, code, length byte, payload, 0D.
#pragma once

#include <cstdint>

#include "sim/bytes.h"

namespace tarvik::sim {

inline constexpr std::uint8_t kFrameStart = 0x5F;
inline constexpr std::uint8_t kFrameEnd = 0x0D;
inline constexpr std::uint16_t kDefaultFamilyCode = 0x5441;

// Reply codes that the device sends on its own account.
inline constexpr std::uint8_t kRefuseTryAgain = 0xF5;
inline constexpr std::uint8_t kRefusePendingAmount = 0xFD;
inline constexpr std::uint8_t kTotalsCleared = 0x96;

// One request as the device took it off the line.
struct Request {
    std::uint8_t code = 0;
    std::uint8_t length = 0;  // the length byte as sent
    Bytes payload;            // every byte between the length byte and the end byte
    Bytes raw;                // the whole frame
};

// A regular frame: the length byte equals the payload size (at most 255).
Bytes makeFrame(std::uint8_t code, ByteView payload);
// The long form: one payload byte more than the length byte says (logo chunks, 256 bytes).
Bytes makeLongFrame(std::uint8_t code, ByteView payload);

// A refusal names the device's family code, high byte first.
Bytes makeRefusal(std::uint8_t code, std::uint16_t family);

}  // namespace tarvik::sim
