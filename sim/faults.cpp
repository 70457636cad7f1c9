#include "sim/faults.h"

#include <algorithm>

namespace tarvik::sim {

Faults::Faults(FaultConfig config) : config_(config) {}

Faults::Verdict Faults::nextRequest() {
    ++seen_;
    if (seen_ <= config_.drop_first) {
        return Verdict::Drop;
    }
    if (config_.drop_every > 0 && seen_ % config_.drop_every == 0) {
        return Verdict::Drop;
    }
    if (config_.refuse_every > 0 && seen_ % config_.refuse_every == 0) {
        return Verdict::Refuse;
    }
    return Verdict::Answer;
}

std::vector<Piece> Faults::shape(const std::vector<Bytes>& frames) const {
    std::vector<Piece> out;
    for (const Bytes& frame : frames) {
        if (config_.junk) {
            out.push_back(Piece{kJunkBytes, {}, "junk"});
        }
        appendFrame(frame, "reply", out);
        if (config_.duplicate) {
            appendFrame(frame, "copy", out);
        }
    }
    return out;
}

void Faults::appendFrame(const Bytes& frame, const std::string& label,
                         std::vector<Piece>& out) const {
    const std::size_t step = config_.split > 0 ? config_.split : frame.size();
    for (std::size_t at = 0; at < frame.size(); at += step) {
        const std::size_t end = std::min(frame.size(), at + step);
        Piece piece;
        piece.bytes.assign(frame.begin() + static_cast<std::ptrdiff_t>(at),
                           frame.begin() + static_cast<std::ptrdiff_t>(end));
        if (end == frame.size()) {
            piece.completes = frame;
        }
        piece.label = label;
        out.push_back(std::move(piece));
    }
}

}  // namespace tarvik::sim
