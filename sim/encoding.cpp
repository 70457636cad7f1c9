/*
 * Converts between plain numbers and the device's byte layouts for clock digits, stamps and money.
 * A stamp or an amount takes five bytes from the given offset, and the caller must provide that
 * room.
 */
#include "sim/encoding.h"

namespace tarvik::sim {

std::uint8_t toBcd(unsigned value) {
    // 59 becomes 0x59; hundreds are dropped, so 123 becomes 0x23.
    return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

unsigned fromBcd(std::uint8_t byte) {
    return (byte >> 4) * 10u + (byte & 0xF);
}

void writeStamp(std::span<std::uint8_t> bytes, std::size_t at, const Stamp& stamp) {
    bytes[at] = stamp.minute;
    bytes[at + 1] = stamp.hour;
    bytes[at + 2] = stamp.day;
    bytes[at + 3] = stamp.month;
    bytes[at + 4] = stamp.year;
}

Stamp readStamp(ByteView bytes, std::size_t at) {
    return Stamp{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3], bytes[at + 4]};
}

void writeAmount(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t hundredths) {
    // 243.33 arrives as 24333 and is written as 21 F3 00 00 00.
    bytes[at] = static_cast<std::uint8_t>(hundredths % 100);
    writeLe32(bytes, at + 1, hundredths / 100);
}

std::uint32_t readAmount(ByteView bytes, std::size_t at) {
    return readLe32(bytes, at + 1) * 100 + bytes[at];
}

unsigned daysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index below within 0 to 11.
    if (month < 1 || month > 12) {
        return 0;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace tarvik::sim
