// The common face of the device's records: each answers a few request codes and keeps its own
// state, which it can write to and read back from the state file.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/bytes.h"
#include "sim/frame.h"

namespace tarvik::sim {

class StateWriter;
struct StateEntry;

// What a record answers a request with.
struct Reply {
    enum class Kind {
        Frames,    // send these frames (none: stay silent)
        TryAgain,  // the device refuses this request (refusal 0xF5)
    };
    Kind kind = Kind::Frames;
    std::vector<Bytes> frames;

    static Reply frame(Bytes f) {
        Reply r;
        r.frames.push_back(std::move(f));
        return r;
    }
    static Reply tryAgain() { return Reply{Kind::TryAgain, {}}; }
    static Reply silent() { return Reply{}; }
};

class Record {
  public:
    virtual ~Record() = default;

    // Names the record in the state file and the log.
    virtual std::string_view key() const = 0;
    virtual bool answers(std::uint8_t code) const = 0;
    // Called only for codes the record answers and only with the shape the request table gives.
    virtual Reply handle(const Request& request) = 0;
    // Writes that would change fiscal data are refused while an amount is pending.
    virtual bool blockedWhilePending(std::uint8_t /*code*/) const { return false; }

    virtual void save(StateWriter& out) const = 0;
    // Takes one state-file entry under this record's key; false when it is malformed.
    virtual bool load(const StateEntry& entry) = 0;

    // A copy of the record as it is now.
    virtual std::unique_ptr<Record> clone() const = 0;
};

}  // namespace tarvik::sim
