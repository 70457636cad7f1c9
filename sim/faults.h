// Line faults on purpose: lost requests, refusals, replies in pieces, junk and copies.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sim/bytes.h"

namespace tarvik::sim {

struct FaultConfig {
    unsigned drop_first = 0;    // no answer to the first K requests
    unsigned drop_every = 0;    // no answer to every N-th request
    unsigned refuse_every = 0;  // answer every N-th request with the refusal 0xF5
    std::size_t split = 0;      // send replies in pieces of at most N bytes
    bool junk = false;          // junk bytes before every reply
    bool duplicate = false;     // every reply twice
};

inline const Bytes kJunkBytes{'A', 'B', '\r'};

// One write to the line. Pieces after the first are sent after a short pause.
struct Piece {
    Bytes bytes;
    Bytes completes;    // the frame whose last byte this piece carries; empty for none
    std::string label;  // what the piece is, for the log: "reply", "copy", "junk"
};

class Faults {
  public:
    enum class Verdict { Answer, Drop, Refuse };

    explicit Faults(FaultConfig config = {});

    // Counts one more request and decides its fate. Dropping wins over refusing.
    Verdict nextRequest();

    // Cuts the device's reply frames into the pieces that go on the line.
    std::vector<Piece> shape(const std::vector<Bytes>& frames) const;

    const FaultConfig& config() const { return config_; }

  private:
    void appendFrame(const Bytes& frame, const std::string& label, std::vector<Piece>& out) const;

    FaultConfig config_;
    unsigned seen_ = 0;
};

}  // namespace tarvik::sim
