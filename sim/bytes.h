// Byte buffers and the little helpers every part of the simulator uses to read and write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::sim {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

std::uint16_t readLe16(ByteView bytes, std::size_t at);
std::uint32_t readLe32(ByteView bytes, std::size_t at);
void writeLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value);
void writeLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value);

// "5F 30 01 01 0D"; an empty separator gives "5F300101 0D" without blanks.
std::string toHex(ByteView bytes, std::string_view separator = " ");
// Accepts hex digit pairs, blanks between pairs allowed; nullopt on anything else.
std::optional<Bytes> fromHex(std::string_view text);

// Encodes UTF-8 text as Windows-1251: ASCII and the Serbian Cyrillic letters. Characters
// outside that set become '?'; used only for the built-in seed texts.
Bytes cp1251(std::string_view utf8);

// Copies text into a zero-filled field of the given width, cutting it to fit.
Bytes fixedField(ByteView text, std::size_t width);

}  // namespace tarvik::sim
