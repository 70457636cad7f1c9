#include "sim/faults.h"

#include <algorithm>

#include "sim/device.h"
#include "sim/records/articles.h"

namespace tarvik::sim {

Faults::Faults(FaultConfig config) : config_(config) {}

bool Faults::inWindow() const {
    return seen_ >= config_.from && (config_.until == 0 || seen_ <= config_.until);
}

bool Faults::every(unsigned n, unsigned count) {
    return n > 0 && count > 0 && count % n == 0;
}

Faults::Verdict Faults::nextRequest() {
    ++seen_;
    const unsigned counted = inWindow() ? seen_ - config_.from + 1 : 0;
    hold_ = (seen_ == config_.pause_at || every(config_.pause_every, counted))
                ? config_.pause
                : std::chrono::milliseconds{0};
    if (seen_ <= config_.drop_first || every(config_.drop_every, counted)) {
        return Verdict::Drop;
    }
    if (every(config_.refuse_every, counted)) {
        return Verdict::Refuse;
    }
    return Verdict::Answer;
}

std::vector<Piece> Faults::shapeReply(const std::vector<Bytes>& frames) {
    std::vector<Piece> out = shape(frames);
    const unsigned reply = inWindow() ? ++replies_ : 0;
    if (!config_.duplicate && every(config_.duplicate_every, reply)) {
        for (const Bytes& frame : frames) {
            appendFrame(frame, "copy", out);
        }
    }
    if (every(config_.stale_every, reply)) {
        for (const Bytes& frame : previous_reply_) {
            appendFrame(frame, "stale", out);
        }
    }
    previous_reply_ = frames;
    return out;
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

void plantFalseFrames(Device& device) {
    if (auto* articles = device.find<ArticlesRecord>()) {
        for (unsigned n = 1; n <= ArticlesRecord::kCount; ++n) {
            articles->setPrice(n, kFalseFramePrice);
        }
    }
}

}  // namespace tarvik::sim
