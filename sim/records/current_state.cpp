/*
 * Keeps the current state only as the encoded reply payload: set encodes a new state into it, and
 * handle, save and load use the bytes unchanged.
 */
#include "sim/records/current_state.h"

#include "sim/state_file.h"

namespace tarvik::sim {

CurrentStateRecord::CurrentStateRecord() : payload_(kPayloadSize, 0) {
    set(CurrentState{});
}

void CurrentStateRecord::set(const CurrentState& state) {
    // The buffer already has its full size, so the writes go to fixed offsets. The last stamp
    // fills bytes 16 to 20.
    Bytes& p = payload_;
    writeLe16(p, 0, state.report);
    writeLe16(p, 2, state.period_tickets);
    writeLe32(p, 4, state.tickets_total);
    writeLe16(p, 8, state.last_ticket);
    writeStamp(p, 10, state.articles_reset);
    p[15] = 0;
    writeStamp(p, 16, state.turnover_reset);
}

Reply CurrentStateRecord::handle(const Request& /*request*/) {
    return Reply::frame(makeFrame(0xC1, payload_));
}

void CurrentStateRecord::save(StateWriter& out) const {
    out.put(key(), payload_);
}

bool CurrentStateRecord::load(const StateEntry& entry) {
    // There is only one such record, so an entry with an index is malformed.
    if (entry.key != key() || entry.index || entry.data.size() != kPayloadSize) {
        return false;
    }
    payload_ = entry.data;
    return true;
}

}  // namespace tarvik::sim
