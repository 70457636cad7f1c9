/*
 * Stateless helpers that move integers, hex text and Cyrillic text in and out of byte buffers. The
 * integer readers and writers index straight into the caller's buffer, so the caller must see to
 * it that two or four bytes are there from the given offset on. The text conversions build a new
 * buffer and treat bad input differently: fromHex gives up on the whole text, while cp1251 puts in
 * a '?' and carries on.
 */
#include "sim/bytes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tarvik::sim {

std::uint16_t readLe16(ByteView bytes, std::size_t at) {
    // The low byte comes first: bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t readLe32(ByteView bytes, std::size_t at) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void writeLe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void writeLe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

std::string toHex(ByteView bytes, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<Bytes> fromHex(std::string_view text) {
    Bytes out;
    // The first digit of a pair waits here for its partner; -1 means that the next digit starts a
    // new pair.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // A blank may not split a pair: "5F 30" gives two bytes, "5 F" gives nullopt.
            if (high >= 0) {
                return std::nullopt;
            }
            continue;
        }
        const int v = hexValue(c);
        if (v < 0) {
            return std::nullopt;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // A digit left without a partner makes the text invalid. Empty or blank text has none and
    // gives an empty buffer, not nullopt.
    if (high >= 0) {
        return std::nullopt;
    }
    return out;
}

namespace {

// Cyrillic letters outside the contiguous А..я block, with their Windows-1251 bytes.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 12> kSerbianExtras{{
    {U'\u0402', 0x80},  // Ђ
    {U'\u0452', 0x90},  // ђ
    {U'\u0408', 0xA3},  // Ј
    {U'\u0458', 0xBC},  // ј
    {U'\u0409', 0x8A},  // Љ
    {U'\u0459', 0x9A},  // љ
    {U'\u040A', 0x8C},  // Њ
    {U'\u045A', 0x9C},  // њ
    {U'\u040B', 0x8E},  // Ћ
    {U'\u045B', 0x9E},  // ћ
    {U'\u040F', 0x8F},  // Џ
    {U'\u045F', 0x9F},  // џ
}};

std::uint8_t encodeCodePoint(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<std::uint8_t>(cp);
    }
    if (cp >= 0x0410 && cp <= 0x044F) {
        // Both alphabets keep their order in this block, so one offset serves all 64 letters:
        // U+0416 is 6 past U+0410 and becomes 0xC6.
        return static_cast<std::uint8_t>(0xC0 + (cp - 0x0410));
    }
    for (const auto& [code, byte] : kSerbianExtras) {
        if (code == cp) {
            return byte;
        }
    }
    return '?';
}

}  // namespace

Bytes cp1251(std::string_view utf8) {
    Bytes out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else {
            cp = lead & 0x07;
            extra = 3;
        }
        ++i;
        // Each following byte adds six bits: D0 96 gives 0x10, then 0x10 * 64 + 0x16 = 0x0416. The
        // check on i stops at the end of the text when a sequence is cut short.
        for (std::size_t k = 0; k < extra && i < utf8.size(); ++k, ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        }
        out.push_back(encodeCodePoint(cp));
    }
    return out;
}

Bytes fixedField(ByteView text, std::size_t width) {
    Bytes out(width, 0);
    // Three bytes in a field of five leave two zeros at the end; text as long as the field or
    // longer leaves no closing zero.
    std::copy_n(text.begin(), std::min(width, text.size()), out.begin());
    return out;
}

}  // namespace tarvik::sim
