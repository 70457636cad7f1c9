/*
 * Keeps fixed-size payloads in a map ordered by the number in their first two bytes, a rule put
 * meets by taking the key from the payload and load by refusing an entry whose index differs.
 */
#include "sim/records/numbered_log.h"

#include "sim/state_file.h"

namespace tarvik::sim {

NumberedLogRecord::NumberedLogRecord(std::uint8_t code, std::string key, std::size_t payload_size)
    : code_(code), key_(std::move(key)), payload_size_(payload_size) {}

void NumberedLogRecord::put(Bytes payload) {
    // Padding or cutting comes first, so a payload saved later passes the size check in load.
    payload.resize(payload_size_, 0);
    const std::uint16_t number = readLe16(payload, 0);
    entries_[number] = std::move(payload);
}

Reply NumberedLogRecord::handle(const Request& request) {
    const std::uint16_t number = readLe16(request.payload, 0);
    const auto it = entries_.lower_bound(number);
    // With entries 3 and 7 held, asking for 4 finds 7 and asking for 8 finds nothing.
    if (it != entries_.end()) {
        return Reply::frame(makeFrame(code_, it->second));
    }
    Bytes past(payload_size_, 0);
    writeLe16(past, 0, kPastTheEnd);
    return Reply::frame(makeFrame(code_, past));
}

void NumberedLogRecord::save(StateWriter& out) const {
    for (const auto& [number, payload] : entries_) {
        out.put(key_, number, payload);
    }
}

bool NumberedLogRecord::load(const StateEntry& entry) {
    if (entry.key != key_ || !entry.index || entry.data.size() != payload_size_ ||
        readLe16(entry.data, 0) != *entry.index) {
        return false;
    }
    entries_[static_cast<std::uint16_t>(*entry.index)] = entry.data;
    return true;
}

}  // namespace tarvik::sim
