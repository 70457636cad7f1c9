// The device's field encodings: BCD clock bytes, time stamps, money amounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/bytes.h"

namespace tarvik::sim {

std::uint8_t toBcd(unsigned value);  // 0 to 99
unsigned fromBcd(std::uint8_t byte);

// A moment as the fiscal records keep it: plain numbers, year counted from 2000. On the
// wire: minute, hour, day, month, year.
struct Stamp {
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::uint8_t year = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

inline constexpr std::size_t kStampSize = 5;
void writeStamp(std::span<std::uint8_t> bytes, std::size_t at, const Stamp& stamp);
Stamp readStamp(ByteView bytes, std::size_t at);

// An amount: one byte of hundredths, then whole units as a 32-bit little-endian number.
inline constexpr std::size_t kAmountSize = 5;
void writeAmount(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t hundredths);
std::uint32_t readAmount(ByteView bytes, std::size_t at);

// Days in a month of a year from 2000 on; 0 for a month outside 1 to 12.
unsigned daysInMonth(unsigned year, unsigned month);

}  // namespace tarvik::sim
