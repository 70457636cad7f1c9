// The serial line's timing. Paced, it behaves as 57600 baud with ten bits a byte: a request's
// bytes count as received only once their wire time has passed, and reply bytes leave at wire
// rate. Unpaced, bytes pass at once. Both sides work on modelled times, so late wake-ups
// never make the schedule drift.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "sim/bytes.h"
#include "sim/faults.h"

namespace tarvik::sim {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using Nanos = std::chrono::nanoseconds;

// Ten bits (start, eight data, stop) at 57600 baud.
inline constexpr Nanos kByteTime57600{173'611};

struct LineTiming {
    bool paced = false;
    Nanos byte_time = kByteTime57600;
    // Paced: reply bytes are handed to the line in groups of at most this many (as a UART
    // FIFO would), while the last byte of each piece leaves exactly on time.
    std::size_t chunk = 16;
    // The pause between the pieces of one reply (split replies, junk, copies).
    Nanos piece_gap = std::chrono::milliseconds(5);
};

// Bytes from the tool, each stamped with the moment it has fully arrived.
class RxLine {
  public:
    explicit RxLine(LineTiming timing);

    void arrive(ByteView bytes, TimePoint now);
    std::size_t pending() const { return queue_.size(); }
    TimePoint arrivalOf(std::size_t index) const { return queue_[index].second; }
    Bytes take(std::size_t count);
    void clear();

  private:
    LineTiming timing_;
    std::deque<std::pair<std::uint8_t, TimePoint>> queue_;
    TimePoint line_free_{};
};

// Reply pieces waiting for their moment on the line.
class TxLine {
  public:
    explicit TxLine(LineTiming timing);

    // A piece may start at not_before; with gap_before it also waits a piece gap after the
    // end of the piece before it.
    void queue(Piece piece, TimePoint not_before, bool gap_before);
    // Queues a piece due at not_before ahead of the pieces not yet started that are held back
    // past that moment, a piece gap apart from what comes before and after it.
    void queueAhead(Piece piece, TimePoint not_before);

    struct Output {
        Bytes bytes;                  // to be written now
        std::vector<Piece> finished;  // pieces whose last byte is among them
    };
    Output take(TimePoint now);

    std::optional<TimePoint> nextWake() const;
    // Whether that wake-up lets the last byte of a piece go: the one moment that matters to
    // the other side, worth meeting closely.
    bool nextWakeEndsPiece() const;
    bool idle() const { return slots_.empty(); }
    void clear() { slots_.clear(); }

  private:
    struct Slot {
        Piece piece;
        TimePoint not_before;
        bool gap_before;
        std::size_t sent = 0;
        std::optional<TimePoint> start;
    };
    TimePoint startOf(const Slot& slot) const;

    LineTiming timing_;
    std::deque<Slot> slots_;
    TimePoint line_free_{};
};

}  // namespace tarvik::sim
