/*
 * Holds one fixed-size record per conductor, a name followed by packed password digits, at index
 * number - 1. set packs the digits from text, while write requests bring the record already packed
 * and are stored as they come. Reads and the state file use the same bytes, except that requests
 * and replies add the number in front and a spare byte behind.
 */
#include "sim/records/conductors.h"

#include <algorithm>

#include "sim/state_file.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kRead = 0x90;
constexpr std::uint8_t kWrite = 0x95;

}  // namespace

ConductorsRecord::ConductorsRecord() {
    records_.fill(Bytes(kRecordSize, 0));
    // A new record has no password, so all its digit positions are marked unused.
    for (Bytes& r : records_) {
        std::fill_n(r.begin() + kNameSize, 4, 0xFF);
    }
}

void ConductorsRecord::set(unsigned number, ByteView name, std::string_view password_digits) {
    Bytes& r = records_.at(number - 1);
    std::fill(r.begin(), r.end(), 0);
    std::copy_n(name.begin(), std::min(name.size(), kNameSize), r.begin());
    // Unused marks go in first, so positions beyond a short password keep 0xF.
    std::fill_n(r.begin() + kNameSize, 4, 0xFF);
    for (std::size_t i = 0; i < std::min<std::size_t>(8, password_digits.size()); ++i) {
        // Two digits share a byte, the earlier one in the high half, and each step keeps the other
        // half. "123" gives 1F, then 12, then 3F in the next byte, so the password ends as 12 3F
        // FF FF. Digits after the eighth are dropped.
        std::uint8_t& b = r[kNameSize + i / 2];
        const auto digit = static_cast<std::uint8_t>(password_digits[i] & 0x0F);
        b = i % 2 == 0 ? static_cast<std::uint8_t>((digit << 4) | (b & 0x0F))
                       : static_cast<std::uint8_t>((b & 0xF0) | digit);
    }
}

bool ConductorsRecord::answers(std::uint8_t code) const {
    return code == kRead || code == kWrite;
}

Reply ConductorsRecord::handle(const Request& request) {
    const unsigned number = request.payload[0];
    const bool known = number >= 1 && number <= kCount;
    if (request.code == kRead) {
        // The record, then a spare zero byte, as the write request carries it.
        Bytes payload{static_cast<std::uint8_t>(number)};
        // An unknown number reads as all zeros, so its password bytes are 00 and not the FF of an
        // unset password.
        const Bytes empty(kRecordSize, 0);
        const Bytes& r = known ? records_[number - 1] : empty;
        payload.insert(payload.end(), r.begin(), r.end());
        payload.push_back(0);
        return Reply::frame(makeFrame(kRead, payload));
    }
    if (!known) {
        return Reply::tryAgain();
    }
    // The copy ends before the spare byte, which keeps the record at the 37 bytes that load
    // demands.
    records_[number - 1].assign(request.payload.begin() + 1,
                                request.payload.begin() + 1 + kRecordSize);
    const std::uint8_t ack[] = {static_cast<std::uint8_t>(number)};
    return Reply::frame(makeFrame(kWrite, ack));
}

void ConductorsRecord::save(StateWriter& out) const {
    for (unsigned n = 1; n <= kCount; ++n) {
        out.put(key(), n, records_[n - 1]);
    }
}

bool ConductorsRecord::load(const StateEntry& entry) {
    if (entry.key != key() || !entry.index || *entry.index < 1 || *entry.index > kCount ||
        entry.data.size() != kRecordSize) {
        return false;
    }
    records_[*entry.index - 1] = entry.data;
    return true;
}

}  // namespace tarvik::sim
