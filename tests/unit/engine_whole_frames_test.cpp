// The engine takes a reply when it can be whole: once a frame's head has come, the port's
// low-water mark asks for exactly the rest, so a reply the line delivers in pieces is read at
// once. The port keeps the bytes below the mark (FakeSerialPort::arrive), as a socket or a tty
// does; the reply timer, the re-sends and the frames taken stay what they are byte by byte.
#include <gtest/gtest.h>

#include "link/transaction_engine.h"
#include "tests/support/form_fixture.h"
#include "window/platform_error.h"

namespace tarvik::testing {
namespace {

QByteArray lowHigh(int n) {
    QByteArray b;
    b.append(static_cast<char>(n & 0xFF));
    b.append(static_cast<char>(n >> 8));
    return b;
}

// The printer's answer to a daily report read: 44 bytes, the number at the head of the payload;
// `extra` payload bytes make it longer than a report's answer is.
QByteArray reportReply(int n, int extra = 0) {
    return FormFixture::frame(Code::ReadDailyReport, lowHigh(n) + QByteArray(38 + extra, '\x07'));
}

const QByteArray Refusal = FormFixture::frame(Code::RefusalTryAgain, {familyHigh(), familyLow()});

class EngineWholeFrames : public ::testing::Test {
  protected:
    EngineWholeFrames() {
        f.enterServiceMode();
        e.setReplyHandler(Code::ReadDailyReport, [this](uint8_t) {
            const std::span<const uint8_t> frame = e.RxBuffer.head(e.RxCount);
            handled.push_back(QByteArray(reinterpret_cast<const char*>(frame.data()),
                                         static_cast<qsizetype>(frame.size())));
            e.AcceptReply();
            if (failing) {
                throw PlatformError(QStringLiteral("neispravan izvestaj"));
            }
            e.endTransfer(TransferOutcome::Succeeded);
        });
        e.transferEnded.connect([this](TransferOutcome o) { ends.push_back(o); });
    }
    void sendReportRead(int n) {
        f.form.run([this, n] {
            e.TxFrame[3] = static_cast<uint8_t>(n & 0xFF);
            e.TxFrame[4] = static_cast<uint8_t>(n >> 8);
            e.SendCommand(Code::ReadDailyReport, 6,
                          answeredByRecordFrom(Code::ReadDailyReport, static_cast<uint16_t>(n)));
        });
    }
    // The bytes in pieces of `size` (the last one shorter).
    void arriveInPieces(const QByteArray& bytes, int size) {
        for (qsizetype at = 0; at < bytes.size(); at += size) {
            f.form.run([&] { f.port.arrive(bytes.mid(at, size)); });
        }
    }

    FormFixture f;
    TransactionEngine& e = f.form.engine;
    std::vector<QByteArray> handled;
    std::vector<TransferOutcome> ends;
    bool failing = false;
};

// However the line cuts a reply, it is handled once, whole; while its head is there and its
// rest is not, the mark asks for the rest and nothing more, and once it is handled for any byte.
TEST_F(EngineWholeFrames, AReplyCutAnywhereIsHandledOnceWhenWhole) {
    const QByteArray reply = reportReply(1);
    for (const int piece : {1, 2, 3, 4, 6, 16, 43, 44}) {
        SCOPED_TRACE(piece);
        handled.clear();
        sendReportRead(1);
        for (qsizetype at = 0; at < reply.size(); at += piece) {
            f.form.run([&] { f.port.arrive(reply.mid(at, piece)); });
            const qsizetype arrived = std::min<qsizetype>(at + piece, reply.size());
            if (arrived == reply.size()) {
                break;
            }
            EXPECT_TRUE(handled.empty()) << arrived << " bytes";
            const qsizetype taken = arrived - f.port.waiting();
            EXPECT_EQ(f.port.lowWater, taken < 3 ? 3 - taken : reply.size() - taken)
                << arrived << " bytes";
        }
        EXPECT_EQ(handled, std::vector<QByteArray>{reply});
        EXPECT_EQ(f.port.lowWater, 1);
        EXPECT_EQ(f.port.waiting(), 0);
    }
    EXPECT_EQ(e.DiscardedReplies, 0);
}

// A frame shorter than the reply the request awaits (a refusal) is taken as soon as it is whole;
// a longer one is read to its own end; one whose end byte is not where its length puts it is
// skipped up to the next frame, which is taken.
TEST_F(EngineWholeFrames, ShorterLongerAndBrokenFramesAreReadByTheirOwnLength) {
    sendReportRead(1);
    arriveInPieces(Refusal, 1);
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Refused});
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(f.port.lowWater, 1);

    const QByteArray longer = reportReply(2, 20);
    sendReportRead(2);
    arriveInPieces(longer, 5);
    EXPECT_EQ(handled, std::vector<QByteArray>{longer});

    QByteArray broken = reportReply(3);
    broken[43] = '\x00';
    sendReportRead(3);
    arriveInPieces(broken + reportReply(3), 6);
    EXPECT_EQ(handled, (std::vector<QByteArray>{longer, reportReply(3)}));
    EXPECT_EQ(e.DiscardedReplies, 1);
}

// A reply whose rest never comes is re-sent and given up at the times the reply timer always
// had; what came of it is dropped with the give-up, and its late rest is never handled.
TEST_F(EngineWholeFrames, AFrameThatNeverComesWholeTimesOut) {
    sendReportRead(7);
    arriveInPieces(reportReply(7).left(30), 6);
    ASSERT_GT(f.port.waiting(), 0);
    for (int sends = 1; sends < TransactionEngine::MostSends; ++sends) {
        f.clock.advance(TransactionEngine::ReplyTimeoutMs - 1);
        EXPECT_EQ(f.port.writes.size(), static_cast<size_t>(sends));
        f.clock.advance(1);
        EXPECT_EQ(f.port.writes.size(), static_cast<size_t>(sends + 1));
    }
    f.clock.advance(TransactionEngine::ReplyTimeoutMs);
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::NoReply});
    EXPECT_EQ(f.port.lowWater, 1);
    EXPECT_EQ(f.port.waiting(), 0) << "the bytes held back go with the give-up";
    f.form.run([&] { f.port.arrive(reportReply(7).mid(30)); });
    EXPECT_TRUE(handled.empty());
    EXPECT_FALSE(e.AwaitingReply());
}

// The head of a reply that stopped, then the printer's whole answer to the re-send: the broken
// bytes are skipped and the answer is handled once.
TEST_F(EngineWholeFrames, AnAnswerAfterABrokenHeadIsTakenOnce) {
    sendReportRead(8);
    arriveInPieces(reportReply(8).left(20), 6);
    f.clock.advance(TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.port.writes.size(), 2u);
    arriveInPieces(reportReply(8), 6);
    EXPECT_EQ(handled, std::vector<QByteArray>{reportReply(8)});
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Succeeded});
}

// A copy that comes with its reply, and one that comes after the next request went out, are
// discarded; each request is answered by its own reply.
TEST_F(EngineWholeFrames, CopiesAreDiscarded) {
    sendReportRead(4);
    arriveInPieces(reportReply(4) + reportReply(4), 6);
    sendReportRead(5);
    arriveInPieces(reportReply(4), 6);
    arriveInPieces(reportReply(5), 6);
    EXPECT_EQ(handled, (std::vector<QByteArray>{reportReply(4), reportReply(5)}));
    EXPECT_EQ(e.DiscardedReplies, 2);
}

// A line that echoes each request: the echo, the reply, each a byte at a time.
TEST_F(EngineWholeFrames, TheEchoAndTheReplyByteByByte) {
    sendReportRead(6);
    const QByteArray request = f.port.lastWrite();
    arriveInPieces(request + reportReply(6), 1);
    EXPECT_EQ(handled, std::vector<QByteArray>{reportReply(6)});
    EXPECT_EQ(e.DiscardedReplies, 1);
}

// A handler that fails leaves the mark at one byte: the next reply is not held back.
TEST_F(EngineWholeFrames, AFailedHandlerLeavesTheLineReadable) {
    failing = true;
    sendReportRead(9);
    arriveInPieces(reportReply(9), 6);
    EXPECT_EQ(f.port.lowWater, 1);
    failing = false;
    sendReportRead(10);
    arriveInPieces(reportReply(10), 6);
    EXPECT_EQ(handled, (std::vector<QByteArray>{reportReply(9), reportReply(10)}));
}

}  // namespace
}  // namespace tarvik::testing
