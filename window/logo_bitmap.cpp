/*
 * Keeps the logo in the printer's chunk layout, so whole chunks are copied in and out without
 * conversion. Access to single dots goes through placeOf, which turns a coordinate into chunk,
 * byte and bit; callers check the range with inside first.
 */
#include "window/logo_bitmap.h"

#include <algorithm>
#include <bit>

namespace tarvik {

using namespace LogoDots;

namespace {

bool inside(int x, int y) {
    return x >= 0 && x < Width && y >= 0 && y < Height;
}

bool validChunk(int n) {
    return n >= 0 && n < ChunkCount;
}

// The chunk, the byte within it and the bit mask of the dot at (x, y), which must be inside.
struct Place {
    size_t chunk, byte;
    uint8_t mask;
};

// The leftmost dot of a byte is its highest bit. For (10, 19): chunk 19 / 8 = 2, byte 32 * 3 + 1 =
// 97, mask 0x80 >> 2 = 0x20.
Place placeOf(int x, int y) {
    return {static_cast<size_t>(y / RowsPerChunk),
            static_cast<size_t>(BytesPerRow * (y % RowsPerChunk) + x / 8),
            static_cast<uint8_t>(0x80 >> (x % 8))};
}

}  // namespace

bool LogoBitmap::dot(int x, int y) const {
    if (!inside(x, y)) {
        return false;
    }
    const Place p = placeOf(x, y);
    return (chunks_[p.chunk][p.byte] & p.mask) != 0;
}

void LogoBitmap::setDot(int x, int y, bool printed) {
    if (!inside(x, y)) {
        return;
    }
    const Place p = placeOf(x, y);
    uint8_t& byte = chunks_[p.chunk][p.byte];
    byte = static_cast<uint8_t>(printed ? byte | p.mask : byte & ~p.mask);
}

LogoChunk LogoBitmap::chunk(int n) const {
    return validChunk(n) ? chunks_[static_cast<size_t>(n)] : LogoChunk{};
}

void LogoBitmap::setChunk(int n, std::span<const uint8_t, ChunkBytes> dots) {
    if (validChunk(n)) {
        // The span's fixed length equals the chunk size, so the copy replaces the whole chunk.
        std::copy(dots.begin(), dots.end(), chunks_[static_cast<size_t>(n)].begin());
    }
}

int LogoBitmap::dotCount() const {
    int count = 0;
    for (const LogoChunk& c : chunks_) {
        for (const uint8_t byte : c) {
            count += std::popcount(byte);
        }
    }
    return count;
}

}  // namespace tarvik
