/*
 * Keeps the logo bitmap in chunks, together with a flag that tells whether it is printed. The low
 * four bits of a chunk request's code choose the chunk, and each write reply names the code
 * expected next, which leads the sender through the chunks and then to the flag. setDot and dot
 * reach single dots in the same chunk bytes that requests and the state file carry.
 */
#include "sim/records/logo.h"

#include "sim/state_file.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kReadFlag = 0x55;
constexpr std::uint8_t kWriteFlag = 0x50;

bool isChunkRead(std::uint8_t code) {
    return (code & 0xF0) == 0xE0;
}
bool isChunkWrite(std::uint8_t code) {
    return (code & 0xF0) == 0xD0;
}

}  // namespace

LogoRecord::LogoRecord() {
    chunks_.fill(Bytes(kChunkSize, 0));
}

void LogoRecord::setDot(unsigned x, unsigned y, bool black) {
    // Chunk y / 8 holds rows 8n to 8n + 7, 32 bytes a row, the leftmost dot in bit 7.
    std::uint8_t& b = chunks_.at(y / 8).at((y % 8) * 32 + x / 8);
    // For x = 10 and y = 13 the dot is in chunk 1, row 5, byte 5 * 32 + 1 = 161, and the mask is
    // 0x80 >> 2 = 0x20.
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    b = black ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
}

bool LogoRecord::dot(unsigned x, unsigned y) const {
    return (chunks_.at(y / 8).at((y % 8) * 32 + x / 8) & (0x80 >> (x % 8))) != 0;
}

bool LogoRecord::answers(std::uint8_t code) const {
    return isChunkRead(code) || isChunkWrite(code) || code == kReadFlag || code == kWriteFlag;
}

Reply LogoRecord::handle(const Request& request) {
    const std::uint8_t code = request.code;
    if (isChunkRead(code)) {
        // The index comes straight from the code and can be 0 to 15, so chunks_ must have an entry
        // for each of these.
        return Reply::frame(makeLongFrame(code, chunks_[code & 0x0F]));
    }
    if (code == kReadFlag) {
        const std::uint8_t payload[] = {flag_};
        return Reply::frame(makeFrame(kReadFlag, payload));
    }
    if (isChunkWrite(code)) {
        const unsigned n = code & 0x0F;
        // setDot, dot and load count on kChunkSize bytes in a chunk, which the request shape has
        // to provide.
        chunks_[n] = request.payload;
        // A write with 0xD3 stores chunk 3 and is answered with 0xD4; the last chunk is answered
        // with 0x50, the flag write.
        const std::uint8_t next =
            n + 1 < kChunks ? static_cast<std::uint8_t>(0xD0 + n + 1) : kWriteFlag;
        return Reply::frame(makeFrame(next, {}));
    }
    // Only the flag write is left at this point. A value other than the two known ones is refused
    // before flag_ changes.
    const std::uint8_t flag = request.payload[0];
    if (flag != kPrinted && flag != kNotPrinted) {
        return Reply::tryAgain();
    }
    flag_ = flag;
    const std::uint8_t payload[] = {flag_};
    return Reply::frame(makeFrame(kWriteFlag, payload));
}

void LogoRecord::save(StateWriter& out) const {
    const std::uint8_t flag[] = {flag_};
    out.put("logo.flag", flag);
    for (unsigned n = 0; n < kChunks; ++n) {
        out.put("logo.chunk", n, chunks_[n]);
    }
}

bool LogoRecord::load(const StateEntry& entry) {
    if (entry.key == "logo.flag" && !entry.index && entry.data.size() == 1) {
        flag_ = entry.data[0];
        return true;
    }
    // Chunks are numbered from 0 here, unlike records that start at 1, so the index needs only an
    // upper limit.
    if (entry.key == "logo.chunk" && entry.index && *entry.index < kChunks &&
        entry.data.size() == kChunkSize) {
        chunks_[*entry.index] = entry.data;
        return true;
    }
    return false;
}

}  // namespace tarvik::sim
