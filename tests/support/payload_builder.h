#pragma once

#include <QByteArray>
#include <cstdint>

#include "window/grid.h"

namespace tarvik::testing {

// Reply payloads built field by field, little-endian as the device sends them.
struct Payload {
    QByteArray bytes;
    Payload& u8(int v) {
        bytes.append(static_cast<char>(v & 0xFF));
        return *this;
    }
    Payload& u16(int v) { return u8(v).u8(v >> 8); }
    Payload& u32(uint32_t v) {
        return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16));
    }
    // Hundredths first, then the whole units.
    Payload& amount(uint64_t hundredths) {
        return u8(static_cast<int>(hundredths % 100)).u32(static_cast<uint32_t>(hundredths / 100));
    }
    // Minute, hour, day, month, year - 2000, as plain bytes.
    Payload& stamp(int minute, int hour, int day, int month, int year) {
        return u8(minute).u8(hour).u8(day).u8(month).u8(year);
    }
};

// Whether every cell of a grid row is empty.
inline bool rowEmpty(const Grid& g, int row) {
    for (int c = 0; c < g.cols(); ++c) {
        if (!g.cell(c, row).isEmpty()) {
            return false;
        }
    }
    return true;
}

}  // namespace tarvik::testing
