/*
 * Keeps each conductor's totals as a finished reply payload with the conductor's number in its
 * first byte, so that handle only has to frame it. set rewrites a payload in place, and clear does
 * so with zeros and also builds the report frame.
 */
#include "sim/records/conductor_totals.h"

#include "sim/encoding.h"
#include "sim/state_file.h"

namespace tarvik::sim {

ConductorTotalsRecord::ConductorTotalsRecord() {
    // The buffer needs its full size before set writes into it; set then puts in the number that
    // replies and load depend on.
    for (unsigned n = 1; n <= kCount; ++n) {
        totals_[n - 1] = Bytes(kPayloadSize, 0);
        set(n, 0, 0);
    }
}

void ConductorTotalsRecord::set(unsigned number, std::uint16_t quantity,
                                std::uint32_t amount_hundredths) {
    Bytes& t = totals_.at(number - 1);
    t[0] = static_cast<std::uint8_t>(number);
    writeLe16(t, 1, quantity);
    writeAmount(t, 3, amount_hundredths);
}

// An unknown number changes no totals but is still named in the returned frame.
Bytes ConductorTotalsRecord::clear(std::uint8_t number) {
    if (number >= 1 && number <= kCount) {
        set(number, 0, 0);
    }
    const std::uint8_t payload[] = {number};
    return makeFrame(kTotalsCleared, payload);
}

Reply ConductorTotalsRecord::handle(const Request& request) {
    const unsigned number = request.payload[0];
    if (number >= 1 && number <= kCount) {
        return Reply::frame(makeFrame(0x91, totals_[number - 1]));
    }
    // Nobody sells under another number: nothing sold, nothing taken.
    Bytes none(kPayloadSize, 0);
    none[0] = static_cast<std::uint8_t>(number);
    return Reply::frame(makeFrame(0x91, none));
}

void ConductorTotalsRecord::save(StateWriter& out) const {
    for (unsigned n = 1; n <= kCount; ++n) {
        out.put(key(), n, totals_[n - 1]);
    }
}

bool ConductorTotalsRecord::load(const StateEntry& entry) {
    // Byte 0 must agree with the index, or a later reply would name the wrong conductor.
    if (entry.key != key() || !entry.index || *entry.index < 1 || *entry.index > kCount ||
        entry.data.size() != kPayloadSize || entry.data[0] != *entry.index) {
        return false;
    }
    totals_[*entry.index - 1] = entry.data;
    return true;
}

}  // namespace tarvik::sim
