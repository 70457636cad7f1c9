#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tarvik {

// The printer's logo: 256 x 128 one-bit dots (1 = black, a printed dot), sent in sixteen chunks
// of eight dot rows. Chunk n, byte 32r + j, bit 7 - k is the dot at x = 8j + k, y = 8n + r.
namespace LogoDots {
inline constexpr int Width = 256;
inline constexpr int Height = 128;
inline constexpr int ChunkCount = 16;
inline constexpr int RowsPerChunk = 8;
inline constexpr int BytesPerRow = Width / 8;
inline constexpr int ChunkBytes = RowsPerChunk * BytesPerRow;  // 256
}  // namespace LogoDots

using LogoChunk = std::array<uint8_t, LogoDots::ChunkBytes>;

// The logo's dots as the printer holds them, in the order of the chunks on the wire. Only the
// window turns them into an image.
class LogoBitmap {
  public:
    // Whether the dot at (x, y) prints; false outside the logo.
    bool dot(int x, int y) const;
    // Sets the dot at (x, y); a place outside the logo is ignored.
    void setDot(int x, int y, bool printed);
    // Chunk n (0..15); a chunk number outside 0..15 gives zeros.
    LogoChunk chunk(int n) const;
    // Puts chunk n (0..15) in place; a chunk number outside 0..15 is ignored.
    void setChunk(int n, std::span<const uint8_t, LogoDots::ChunkBytes> dots);
    // The number of dots that print.
    int dotCount() const;

    bool operator==(const LogoBitmap&) const = default;

  private:
    std::array<LogoChunk, LogoDots::ChunkCount> chunks_{};
};

}  // namespace tarvik
