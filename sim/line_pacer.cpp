/*
 * Models the time bytes take on the line. Incoming bytes are stamped with the moment they have
 * fully arrived, and outgoing pieces are released bit by bit as their sending time passes. Each
 * direction remembers when its line becomes free, which keeps bytes from overlapping. Without
 * pacing, bytes take no time, but start times and gaps between pieces still hold. The clock is not
 * read here: the caller passes the time in and asks nextWake when to call take again.
 */
#include "sim/line_pacer.h"

#include <algorithm>

namespace tarvik::sim {

RxLine::RxLine(LineTiming timing) : timing_(timing) {}

void RxLine::arrive(ByteView bytes, TimePoint now) {
    for (std::uint8_t b : bytes) {
        TimePoint at = now;
        if (timing_.paced) {
            // Three bytes read together at 0 ms with a byte time of 1 ms arrive at 1, 2 and 3 ms;
            // a later batch queues behind them.
            at = std::max(now, line_free_) + timing_.byte_time;
            line_free_ = at;
        }
        queue_.emplace_back(b, at);
    }
}

Bytes RxLine::take(std::size_t count) {
    // Goes by count alone; the arrival times are not looked at here.
    count = std::min(count, queue_.size());
    Bytes out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(queue_.front().first);
        queue_.pop_front();
    }
    return out;
}

void RxLine::clear() {
    queue_.clear();
    // Otherwise new bytes would still wait behind the discarded ones.
    line_free_ = {};
}

TxLine::TxLine(LineTiming timing) : timing_(timing) {}

void TxLine::queue(Piece piece, TimePoint not_before, bool gap_before) {
    slots_.push_back(Slot{std::move(piece), not_before, gap_before, 0, std::nullopt});
}

void TxLine::queueAhead(Piece piece, TimePoint not_before) {
    // A piece already under way is not interrupted. With pieces waiting for 10 and 50 ms, one for
    // 20 ms goes between them; if none is due later, it goes to the end.
    const auto later = std::find_if(slots_.begin(), slots_.end(), [not_before](const Slot& s) {
        return !s.start && s.not_before > not_before;
    });
    if (later != slots_.end()) {
        later->gap_before = true;
    }
    slots_.insert(later, Slot{std::move(piece), not_before, true, 0, std::nullopt});
}

TimePoint TxLine::startOf(const Slot& slot) const {
    if (slot.start) {
        return *slot.start;
    }
    const TimePoint after_previous = line_free_ + (slot.gap_before ? timing_.piece_gap : Nanos{0});
    return std::max(slot.not_before, after_previous);
}

TxLine::Output TxLine::take(TimePoint now) {
    Output out;
    while (!slots_.empty()) {
        Slot& slot = slots_.front();
        const TimePoint start = startOf(slot);
        if (now < start) {
            break;
        }
        // Fixed at the first release, so later calls measure elapsed time from the same moment.
        slot.start = start;
        const std::size_t size = slot.piece.bytes.size();
        std::size_t due = size;
        if (timing_.paced) {
            const auto elapsed = now - start;
            // The division rounds down, so a byte is released only when its full time has passed:
            // after 3.5 byte times, three are due.
            due =
                std::min<std::size_t>(size, static_cast<std::size_t>(elapsed / timing_.byte_time));
        }
        out.bytes.insert(out.bytes.end(),
                         slot.piece.bytes.begin() + static_cast<std::ptrdiff_t>(slot.sent),
                         slot.piece.bytes.begin() + static_cast<std::ptrdiff_t>(due));
        slot.sent = due;
        if (due < size) {
            break;
        }
        // Paced, the line becomes free when the last byte ends by calculation, so a late call does
        // not delay the pieces behind it.
        line_free_ = timing_.paced ? start + timing_.byte_time * static_cast<long>(size) : now;
        out.finished.push_back(std::move(slot.piece));
        slots_.pop_front();
    }
    return out;
}

std::optional<TimePoint> TxLine::nextWake() const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const Slot& slot = slots_.front();
    const TimePoint start = startOf(slot);
    if (!timing_.paced) {
        return start;
    }
    const std::size_t size = slot.piece.bytes.size();
    // With 4 of 10 bytes sent and a chunk of 8, the wake is at 10 byte times, not 12. A chunk of 0
    // counts as 1, or the wake would not move forward.
    const std::size_t upto = std::min(size, slot.sent + std::max<std::size_t>(1, timing_.chunk));
    return start + timing_.byte_time * static_cast<long>(upto);
}

}  // namespace tarvik::sim

namespace tarvik::sim {

bool TxLine::nextWakeEndsPiece() const {
    if (slots_.empty()) {
        return false;
    }
    const Slot& slot = slots_.front();
    // The same sum as in nextWake, so both agree on which wake finishes the piece; unpaced pieces
    // go out whole.
    return !timing_.paced ||
           slot.sent + std::max<std::size_t>(1, timing_.chunk) >= slot.piece.bytes.size();
}

}  // namespace tarvik::sim
