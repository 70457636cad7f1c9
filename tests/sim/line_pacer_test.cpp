// The line model's schedule, computed from given moments: no real time is involved.
#include "sim/line_pacer.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr Nanos T = kByteTime57600;
const TimePoint t0 = TimePoint{} + std::chrono::seconds(100);

LineTiming paced(std::size_t chunk = 16) {
    LineTiming timing;
    timing.paced = true;
    timing.chunk = chunk;
    return timing;
}

Piece piece(const char* bytes, bool completes = true) {
    const Bytes b = hex(bytes);
    return Piece{b, completes ? b : Bytes{}, "reply"};
}

TEST(LinePacer, ByteTimeIsTenBitsAt57600Baud) {
    EXPECT_NEAR(static_cast<double>(kByteTime57600.count()), 1e9 * 10 / 57600, 1.0);
}

TEST(RxLine, PacedBytesArriveOneByteTimeApart) {
    RxLine rx(paced());
    rx.arrive(hex("5F 10 00 0D"), t0);
    ASSERT_EQ(rx.pending(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rx.arrivalOf(i), t0 + T * static_cast<long>(i + 1));
    }
    // Bytes read while earlier ones are still on the wire queue up behind them.
    rx.arrive(hex("5F"), t0 + T);
    EXPECT_EQ(rx.arrivalOf(4), t0 + 5 * T);
    // After a quiet line, timing starts from the moment of reading.
    rx.arrive(hex("C1"), t0 + milliseconds(10));
    EXPECT_EQ(rx.arrivalOf(5), t0 + milliseconds(10) + T);
    EXPECT_EQ(rx.take(2), hex("5F 10"));
    EXPECT_EQ(rx.pending(), 4u);
}

TEST(RxLine, UnpacedBytesArriveAtOnce) {
    RxLine rx(LineTiming{});
    rx.arrive(hex("5F 10 00 0D"), t0);
    EXPECT_EQ(rx.arrivalOf(3), t0);
}

TEST(TxLine, PacedPieceLeavesAtWireRate) {
    TxLine tx(paced(2));
    tx.queue(piece("5F 30 01 05 0D"), t0, false);
    // Nothing before the first byte's time on the wire has passed.
    EXPECT_TRUE(tx.take(t0 + T - Nanos(1)).bytes.empty());
    EXPECT_EQ(tx.take(t0 + T).bytes, hex("5F"));
    EXPECT_EQ(tx.nextWake(), t0 + 3 * T);  // two bytes a wake-up
    EXPECT_FALSE(tx.nextWakeEndsPiece());
    const auto middle = tx.take(t0 + 3 * T);
    EXPECT_EQ(middle.bytes, hex("30 01"));
    EXPECT_TRUE(middle.finished.empty());
    EXPECT_EQ(tx.nextWake(), t0 + 5 * T);
    EXPECT_TRUE(tx.nextWakeEndsPiece());
    // A late wake-up sends all that is due; the last byte completes the piece.
    const auto end = tx.take(t0 + 9 * T);
    EXPECT_EQ(end.bytes, hex("05 0D"));
    ASSERT_EQ(end.finished.size(), 1u);
    EXPECT_TRUE(tx.idle());
}

TEST(TxLine, PiecesFollowEachOtherWithoutDrift) {
    LineTiming timing = paced();
    timing.piece_gap = milliseconds(5);
    TxLine tx(timing);
    tx.queue(piece("5F 10 00 0D"), t0, false);
    tx.queue(piece("5F 10 00 0D"), t0, false);  // a second reply goes on right after
    tx.queue(piece("5F 10 00 0D"), t0, true);   // a further piece waits a gap
    EXPECT_EQ(tx.nextWake(), t0 + 4 * T);
    // Woken late, the first piece ends at its modelled moment and the second follows it.
    EXPECT_EQ(tx.take(t0 + 6 * T).bytes, hex("5F 10 00 0D 5F 10"));
    EXPECT_EQ(tx.nextWake(), t0 + 8 * T);
    tx.take(t0 + 8 * T);
    EXPECT_EQ(tx.nextWake(), t0 + 8 * T + milliseconds(5) + 4 * T);
}

TEST(TxLine, NotBeforeHoldsAPieceBack) {
    TxLine tx(paced());
    tx.queue(piece("5F 10 00 0D"), t0 + milliseconds(20), false);
    EXPECT_EQ(tx.nextWake(), t0 + milliseconds(20) + 4 * T);
    EXPECT_TRUE(tx.take(t0 + milliseconds(20)).bytes.empty());
}

TEST(TxLine, UnpacedPiecesGoAtOnceAndGapsFollowTheWrite) {
    LineTiming timing;
    timing.piece_gap = milliseconds(3);
    TxLine tx(timing);
    tx.queue(piece("5F 30"), t0, false);
    tx.queue(piece("01 05 0D"), t0, true);
    EXPECT_EQ(tx.nextWake(), t0);
    EXPECT_EQ(tx.take(t0 + microseconds(10)).bytes, hex("5F 30"));
    EXPECT_EQ(tx.nextWake(), t0 + microseconds(10) + milliseconds(3));
    EXPECT_TRUE(tx.take(t0 + milliseconds(2)).bytes.empty());
    EXPECT_EQ(tx.take(t0 + milliseconds(4)).bytes, hex("01 05 0D"));
}

}  // namespace
}  // namespace tarvik::sim::test
