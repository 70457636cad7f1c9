#include "link/transaction_engine.h"

#include <gtest/gtest.h>

#include "link/messages.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

const QString NoReply =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");

const QByteArray ClockRequest = QByteArray::fromHex("5f60000d");

// The clock's answer: minute, hour, day, month, year - 2000.
QByteArray clockReply(uint8_t minute = 30) {
    return FormFixture::frame(Code::ReadClock, {minute, 18, 21, 12, 26});
}

QByteArray lowHigh(int n) {
    QByteArray b;
    b.append(static_cast<char>(n & 0xFF));
    b.append(static_cast<char>(n >> 8));
    return b;
}

// The barrier: an article read of `n`.
QByteArray barrier(int n) {
    return FormFixture::frame(Code::ReadArticle, lowHigh(n));
}

// The printer's answer to an article read of `n`: number, 32 name bytes, spare, tax, price.
QByteArray articleAnswer(int n) {
    QByteArray payload = lowHigh(n);
    payload.append(QByteArray(32, '\0'));
    payload.append(QByteArray::fromHex("0000e8030000"));
    return FormFixture::frame(Code::ReadArticle, payload);
}

// An engine with a handler for the clock read that records each accepted reply.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest() {
        f.enterServiceMode();
        f.form.engine.setReplyHandler(Code::ReadClock, [this](uint8_t) {
            f.form.engine.AcceptReply();
            ++accepted;
        });
    }
    TransactionEngine& engine() { return f.form.engine; }
    void sendClockRead() {
        f.form.run([this] { engine().SendCommand(Code::ReadClock, 4); });
    }
    // An article read of `n`, answered only by a reply naming `n`.
    void sendArticleRead(int n) {
        f.form.run([this, n] {
            engine().TxFrame[3] = static_cast<uint8_t>(n & 0xFF);
            engine().TxFrame[4] = static_cast<uint8_t>(n >> 8);
            engine().SendCommand(Code::ReadArticle, 6,
                                 answeredByRecord(Code::ReadArticle, static_cast<uint16_t>(n), 2));
        });
    }

    FormFixture f;
    int accepted = 0;
};

TEST_F(EngineTest, SilentRequestIsSentFourTimesThenGivenUp) {
    sendClockRead();
    const QByteArray request = QByteArray::fromHex("5f60000d");
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_FALSE(f.w.page.enabled());
    for (int second : {5, 10, 15}) {
        f.clock.advance(4999);
        EXPECT_EQ(f.port.writes.size(), size_t(second / 5)) << "before " << second << " s";
        f.clock.advance(1);
        ASSERT_EQ(f.port.writes.size(), size_t(second / 5 + 1)) << "at " << second << " s";
        EXPECT_EQ(f.port.writes.back(), request);
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Molimo sacekajte..."));
    }
    EXPECT_TRUE(f.dialogs.boxes.empty());
    f.clock.advance(5000);
    EXPECT_EQ(f.port.writes.size(), 4u);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!!"));
    EXPECT_EQ(f.dialogs.boxes[0].text, NoReply);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.form.engine.replyTimer().isEnabled());
    f.clock.advance(60000);
    EXPECT_EQ(f.port.writes.size(), 4u) << "nothing more after giving up";
}

TEST_F(EngineTest, LateReplyAfterResendIsAcceptedAndItsCopyDiscarded) {
    sendClockRead();
    f.clock.advance(7000);
    EXPECT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(engine().RetryCount(), 1);
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.w.LedRec.lit());
    EXPECT_EQ(engine().state(), LinkState::Uncertain) << "the copy is still owed";
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(f.form.engine.DiscardedReplies, 1);
    f.clock.advance(30000);
    EXPECT_EQ(f.port.writes.size(), 2u);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST_F(EngineTest, ReplyAfterGiveUpIsDiscarded) {
    sendClockRead();
    f.clock.advance(20000);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_FALSE(engine().AwaitingReply());
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(f.form.engine.DiscardedReplies, 1);
}

// Twenty company lines, each reply naming its line; `line` is the line the reply names.
QByteArray companyLineReply(int line, const char* text) {
    QByteArray payload(38, '\0');
    payload[0] = static_cast<char>(line);
    payload.replace(1, static_cast<qsizetype>(qstrlen(text)), text);
    payload.resize(38);
    return FormFixture::frame(Code::ReadCompanyLine, payload);
}

// A printer busy past the reply timer answers both copies of the request for line 3; the request
// for line 4 waits behind a barrier, the second copy arrives before the barrier's answer and is
// discarded, so every row holds its own line and the chain runs once.
TEST_F(EngineTest, LateCopyAfterTheNextRequestIsDiscarded) {
    f.w.btnCompanyRead.click();
    f.port.deliver(companyLineReply(1, "Jedan"));
    f.port.deliver(companyLineReply(2, "Dva"));
    f.clock.advance(5000);
    ASSERT_EQ(f.port.writes.size(), 4u) << "line 3 sent twice";
    f.port.deliver(companyLineReply(3, "Tri"));
    EXPECT_EQ(f.port.lastWrite(), barrier(3000));
    f.port.deliver(companyLineReply(3, "Tri"));
    EXPECT_EQ(f.port.writes.size(), 5u) << "the copy sends nothing";
    f.port.deliver(articleAnswer(3000));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {4}));
    for (int line = 4; line <= 20; ++line) {
        f.port.deliver(companyLineReply(line, QByteArray::number(line).constData()));
    }
    EXPECT_EQ(f.port.writes.size(), 22u);
    EXPECT_EQ(f.w.names.cell(1, 3), QStringLiteral("Tri"));
    EXPECT_EQ(f.w.names.cell(1, 4), QStringLiteral("4"));
    EXPECT_EQ(f.w.names.cell(1, 20), QStringLiteral("20"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
}

// After a cancel the receiver may start inside a payload; a frame that lines up there by chance
// (5F 00 00 0D passes the enter reply's test) answers nothing, so it shows no box and leaves the
// reply timer of the real request running, before the barrier's answer and after it.
TEST_F(EngineTest, FalseFrameInsideAPayloadIsNeverTaken) {
    f.w.btnCompanyRead.click();
    f.port.deliverHex("5f3026");  // the head of a reply, then the line is cut
    f.w.BtnOtkaz.setVisible(true);
    f.w.BtnOtkaz.click();
    f.w.btnCompanyRead.click();
    EXPECT_EQ(f.port.lastWrite(), barrier(3000));
    f.port.deliverHex("41");
    f.port.deliverHex("5f00000d");
    f.port.deliver(articleAnswer(3000));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {1}));
    f.port.deliverHex("5f00000d5f30");
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.form.engine.replyTimer().isEnabled());
    EXPECT_FALSE(f.w.page.enabled());
    f.port.deliver(companyLineReply(1, "Jedan").mid(2));
    EXPECT_EQ(f.w.names.cell(1, 1), QStringLiteral("Jedan"));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {2}));
}

// Frames that arrive together are taken one after the other, each by its own length. What came
// before a request went out never answers it: the line-2 reply that arrived with line 1's is no
// answer to the request for line 2 sent after it; the unsolicited 0x96 between them is handled.
TEST_F(EngineTest, FramesInOnePieceAreEachHandledButNoneAnswersALaterRequest) {
    f.w.btnCompanyRead.click();
    f.port.deliver(companyLineReply(1, "Jedan") + FormFixture::frame(Code::TotalsCleared, {4}) +
                   companyLineReply(2, "Dva"));
    EXPECT_EQ(f.w.names.cell(1, 1), QStringLiteral("Jedan"));
    EXPECT_EQ(f.w.names.cell(1, 2), QString());
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("4"));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {2}));
    EXPECT_FALSE(f.w.page.enabled());
    f.port.deliver(companyLineReply(2, "Dva"));
    EXPECT_EQ(f.w.names.cell(1, 2), QStringLiteral("Dva"));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {3}));
}

// A refusal answers the request in flight and ends it; a refusal with nothing in flight (a copy,
// or one after a give-up) is shown all the same and sends nothing.
TEST_F(EngineTest, RefusalAnswersTheRequestAndAStrayOneIsStillShown) {
    std::vector<TransferOutcome> ends;
    engine().transferEnded.connect([&](TransferOutcome o) { ends.push_back(o); });
    const QByteArray refusal =
        FormFixture::frame(Code::RefusalTryAgain, {familyHigh(), familyLow()});
    sendClockRead();
    f.clock.advance(5000);
    f.port.deliver(refusal);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Pokusajte ponovo!!!"));
    EXPECT_FALSE(engine().AwaitingReply());
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Refused});
    f.port.deliver(refusal);
    ASSERT_EQ(f.dialogs.boxes.size(), 2u);
    EXPECT_EQ(ends.size(), 1u) << "a stray refusal ends no transfer";

    FormFixture g;
    g.enterServiceMode();
    g.form.run([&] { g.form.engine.SendCommand(Code::ReadClock, 4); });
    g.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(g.dialogs.boxes.size(), 1u);
    g.port.deliver(refusal);
    ASSERT_EQ(g.dialogs.boxes.size(), 2u) << "a refusal after a give-up is not dropped";
    EXPECT_EQ(g.dialogs.boxes[1].text, QStringLiteral("Pokusajte ponovo!!!"));
    EXPECT_EQ(g.port.writes.size(), 4u);
}

TEST_F(EngineTest, ReplyInPiecesIsAcceptedOnTheLastPiece) {
    sendClockRead();
    f.port.deliverHex("5f");
    f.port.deliverHex("60");
    f.port.deliverHex("051e12");
    EXPECT_EQ(accepted, 0);
    f.port.deliverHex("150c1a0d");
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(f.form.engine.RxCount, 0);
}

TEST_F(EngineTest, CancelEndsTheExchangeAndItsLateAnswersAreDiscarded) {
    std::vector<TransferOutcome> ends;
    engine().transferEnded.connect([&](TransferOutcome o) { ends.push_back(o); });
    sendClockRead();
    f.w.PBar.setPosition(5);
    f.w.BtnOtkaz.setVisible(true);
    f.w.BtnOtkaz.click();
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.w.BtnOtkaz.visible());
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_FALSE(engine().AwaitingReply());
    EXPECT_FALSE(engine().replyTimer().isEnabled());
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Cancelled});
    f.port.deliver(clockReply());
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 0) << "nothing continues a cancelled exchange";
    EXPECT_EQ(engine().DiscardedReplies, 2);
    f.clock.advance(60000);
    EXPECT_EQ(f.port.writes.size(), 1u);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST_F(EngineTest, JunkShowsItsPrintableBytesAndIsDropped) {
    sendClockRead();
    f.port.deliverHex("41420d5f");
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("AB_"));
    EXPECT_EQ(f.form.engine.RxCount, 0);
    f.port.deliverHex("c0ff");
    EXPECT_EQ(f.w.edtStatus.text(), QString(QChar(0x0410)) + QChar(0x044F));
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 1);
}

TEST_F(EngineTest, OverLengthFrameIsResetSoTheNextFrameStartsClean) {
    sendClockRead();
    f.port.deliverHex("5f600000000000");
    EXPECT_EQ(f.form.engine.RxCount, 0);
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 1);
}

TEST_F(EngineTest, StaleBytesOfADiscardedFrameNeverReachAHandler) {
    std::vector<uint8_t> seen;
    f.form.engine.setReplyHandler(Code::ReadClock, [&](uint8_t) {
        f.form.engine.AcceptReply();
        seen = {f.form.engine.RxBuffer.payload(0), f.form.engine.RxBuffer.payload(5)};
    });
    sendClockRead();
    // An over-long frame is discarded, but its bytes stay in the buffer ...
    f.port.deliverHex("5f600100111111111111");
    EXPECT_EQ(f.form.engine.RxCount, 0);
    // ... and the shorter reply that overwrites its head must not see them.
    f.port.deliverHex("5f6001aa0d");
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xAA, 0x00}));
}

TEST_F(EngineTest, PiecesBeyondTheBufferNeverWritePastIt) {
    sendClockRead();
    // A frame that claims 255 payload bytes, then far more bytes than any frame holds.
    QByteArray flood = QByteArray::fromHex("5f60ff");
    flood.append(QByteArray(250, '\x5f'));
    f.port.deliver(flood);
    f.port.deliver(QByteArray(1000, '\x00'));
    EXPECT_LE(f.form.engine.RxCount, 260);
    f.port.deliver(QByteArray(300, '\x5f'));
    EXPECT_LE(f.form.engine.RxCount, 260);
    f.clock.advance(20000);
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
}

// Closing the port ends the transfer in flight at once: its answer cannot come any more.
TEST_F(EngineTest, PortClosedWhileWaitingEndsTheTransfer) {
    std::vector<TransferOutcome> ends;
    engine().transferEnded.connect([&](TransferOutcome o) { ends.push_back(o); });
    sendClockRead();
    f.w.BtnCom.click();
    EXPECT_FALSE(engine().AwaitingReply());
    EXPECT_EQ(engine().state(), LinkState::Uncertain);
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Cancelled});
    f.clock.advance(30000);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.w.page.enabled());
}

// A write the port refuses is reported once, with the port's text, and ends the transfer.
TEST_F(EngineTest, WriteToClosedPortIsReportedAndEnded) {
    std::vector<TransferOutcome> ends;
    engine().transferEnded.connect([&](TransferOutcome o) { ends.push_back(o); });
    f.w.BtnCom.click();
    sendClockRead();
    ASSERT_EQ(f.dialogs.errors.size(), 1u);
    EXPECT_EQ(f.dialogs.errors[0], QStringLiteral("Port nije otvoren"));
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Failed});
    EXPECT_FALSE(engine().AwaitingReply());
    f.clock.advance(30000);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.w.page.enabled());
}

TEST_F(EngineTest, LampsGoOutHalfASecondAfterLighting) {
    sendClockRead();
    EXPECT_TRUE(f.w.LedTrans.lit());
    f.clock.advance(499);
    EXPECT_TRUE(f.w.LedTrans.lit());
    f.clock.advance(1);
    EXPECT_FALSE(f.w.LedTrans.lit());
    f.port.deliver(clockReply());
    EXPECT_TRUE(f.w.LedRec.lit());
    f.clock.advance(500);
    EXPECT_FALSE(f.w.LedRec.lit());
}

TEST_F(EngineTest, StatusLineClearsNoLaterThanThreeSecondsAfterItsFirstChange) {
    f.clock.advance(10000);
    f.form.engine.setStatus(QStringLiteral("prvi"));
    f.clock.advance(2000);
    f.form.engine.setStatus(QStringLiteral("drugi"));
    f.clock.advance(999);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("drugi"));
    f.clock.advance(1);
    EXPECT_EQ(f.w.edtStatus.text(), QString());
    EXPECT_FALSE(f.form.engine.statusTimer().isEnabled());
}

TEST_F(EngineTest, ResendIsTheWholeFrameEvenWith260Bytes) {
    auto& tx = engine().TxFrame;
    engine().clearTxFrame();
    for (int i = 3; i < 259; ++i) {
        tx[size_t(i)] = uint8_t(i);
    }
    tx[0] = FrameStart;
    tx[1] = 0xD0;
    tx[2] = 255;
    tx[259] = FrameEnd;
    f.form.run([this] { engine().sendBuiltFrame(260); });
    f.clock.advance(5000);
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.writes[0].size(), 260);
    EXPECT_EQ(f.port.writes[1], f.port.writes[0]);
}

// --- The barrier --------------------------------------------------------------------------

void sendClockReadOn(FormFixture& f) {
    f.form.run([&f] { f.form.engine.SendCommand(Code::ReadClock, 4); });
}

void cancelOn(FormFixture& f) {
    f.w.BtnOtkaz.setVisible(true);
    f.w.BtnOtkaz.click();
}

void reenterOn(FormFixture& f) {
    f.w.BtnServiceMode.click();
    f.deliverSettled(FormFixture::frame(Code::EnterService, {familyHigh(), familyLow()}));
    ASSERT_TRUE(f.form.serviceMode.InServiceMode);
}

// Each way the printer may be left owing answers, from an idle line in service mode.
struct Uncertainty {
    const char* name;
    void (*cause)(FormFixture& f);
};

const Uncertainty Causes[] = {
    {"answered after a re-send",
     [](FormFixture& f) {
         sendClockReadOn(f);
         f.clock.advance(TransactionEngine::ReplyTimeoutMs);
         f.port.deliver(clockReply());
     }},
    {"given up",
     [](FormFixture& f) {
         sendClockReadOn(f);
         f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
         ASSERT_EQ(f.dialogs.boxes.size(), 1u);
     }},
    {"cancelled",
     [](FormFixture& f) {
         sendClockReadOn(f);
         cancelOn(f);
     }},
    // Closing the port leaves service mode; it is entered again after the port opens.
    {"port opened again",
     [](FormFixture& f) {
         f.w.BtnCom.click();
         f.w.BtnCom.click();
         reenterOn(f);
     }},
    {"port opened again while a request was in flight",
     [](FormFixture& f) {
         sendClockReadOn(f);
         f.w.BtnCom.click();
         f.w.BtnCom.click();
         f.port.deliver(clockReply());
         reenterOn(f);
     }},
};

class BarrierTest : public EngineTest, public ::testing::WithParamInterface<Uncertainty> {
  protected:
    void causeUncertainty() {
        GetParam().cause(f);
        ASSERT_EQ(engine().state(), LinkState::Uncertain);
        f.port.writes.clear();
        f.dialogs.boxes.clear();
        accepted = 0;
    }
};

// The next request waits behind the barrier; the parked request goes out byte-exact once the
// barrier is answered, and the line is clean again after its answer.
TEST_P(BarrierTest, NextRequestWaitsBehindTheBarrier) {
    causeUncertainty();
    const int barriersBefore = engine().BarriersSent;
    std::vector<QByteArray> barriers;
    engine().linkEvent.connect([&](LinkEvent e, const QByteArray& bytes) {
        if (e == LinkEvent::Barrier) {
            barriers.push_back(bytes);
        }
    });
    sendClockRead();
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], barrier(3000));
    EXPECT_EQ(barriers, std::vector<QByteArray>{barrier(3000)});
    EXPECT_EQ(engine().BarriersSent, barriersBefore + 1);
    EXPECT_EQ(engine().state(), LinkState::Draining);
    EXPECT_TRUE(engine().AwaitingReply());
    EXPECT_FALSE(f.w.page.enabled());

    f.port.deliver(articleAnswer(3000));
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.writes[1], ClockRequest);
    EXPECT_EQ(engine().state(), LinkState::Awaiting);
    EXPECT_EQ(accepted, 0);
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(engine().state(), LinkState::Idle);
    EXPECT_TRUE(f.w.page.enabled());

    sendClockRead();
    ASSERT_EQ(f.port.writes.size(), 3u);
    EXPECT_EQ(f.port.writes[2], ClockRequest) << "no second barrier on a clean line";
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// Whatever comes before the barrier's answer is discarded: late answers to the old request, a
// stale answer naming a later record, another article's answer. (A refusal is the barrier's
// answer: a printer switched off and on refuses it.)
TEST_P(BarrierTest, FramesBeforeTheBarriersAnswerAreDiscarded) {
    causeUncertainty();
    int reports = 0;
    engine().setReplyHandler(Code::ReadDailyReport, [&](uint8_t) {
        engine().AcceptReply();
        ++reports;
    });
    // A daily report read of 1 that a later report answers (the one asked for may not exist).
    f.form.run([&] {
        engine().TxFrame[3] = 1;
        engine().TxFrame[4] = 0;
        engine().SendCommand(Code::ReadDailyReport, 6,
                             answeredByRecordFrom(Code::ReadDailyReport, 1));
    });
    ASSERT_EQ(f.port.lastWrite(), barrier(3000));
    const QByteArray stale[] = {
        clockReply(),
        FormFixture::frame(Code::ReadDailyReport, {15, 0, 1, 2, 3}),
        articleAnswer(2999),
    };
    for (const QByteArray& frame : stale) {
        f.port.deliver(frame);
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(engine().state(), LinkState::Draining);
    EXPECT_TRUE(engine().replyTimer().isEnabled());

    f.port.deliver(articleAnswer(3000));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadDailyReport, {1, 0}));
    f.port.deliver(FormFixture::frame(Code::ReadDailyReport, {1, 0, 1, 2, 3}));
    EXPECT_EQ(reports, 1);
}

// A barrier that goes unanswered is re-sent; the printer then answers it twice, and the copy,
// naming the barrier's number, answers nothing after it.
TEST_P(BarrierTest, ResentBarrierAndItsCopyAreRecognised) {
    causeUncertainty();
    sendClockRead();
    f.clock.advance(TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.writes[1], barrier(3000)) << "re-sent as it was";
    f.port.deliver(articleAnswer(3000));
    ASSERT_EQ(f.port.writes.size(), 3u);
    EXPECT_EQ(f.port.writes[2], ClockRequest);
    f.port.deliver(articleAnswer(3000));
    EXPECT_EQ(f.port.writes.size(), 3u) << "no second barrier";
    EXPECT_EQ(engine().state(), LinkState::Awaiting);
    f.port.deliver(clockReply());
    EXPECT_EQ(accepted, 1);
    sendClockRead();
    EXPECT_EQ(f.port.lastWrite(), ClockRequest);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// A barrier never answered ends the parked request's transfer; a printer silent in service mode
// may have been switched off and on, so the box says so and service mode is left. Nothing else
// goes out, late answers revive nothing, and once service mode is entered again the next
// request gets a new barrier.
TEST_P(BarrierTest, GivenUpBarrierShowsTheBoxAndSendsNothingElse) {
    causeUncertainty();
    std::vector<TransferOutcome> ends;
    engine().transferEnded.connect([&](TransferOutcome o) { ends.push_back(o); });
    sendClockRead();
    f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.port.writes.size(), 4u);
    for (const QByteArray& sent : f.port.writes) {
        EXPECT_EQ(sent, barrier(3000));
    }
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, PrinterRestartedText);
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::NoReply});
    EXPECT_EQ(engine().state(), LinkState::Uncertain);
    EXPECT_TRUE(f.w.page.enabled());
    f.port.deliver(articleAnswer(3000));
    f.port.deliver(clockReply());
    f.clock.advance(60000);
    EXPECT_EQ(f.port.writes.size(), 4u);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);

    reenterOn(f);
    sendClockRead();
    EXPECT_EQ(f.port.lastWrite(), barrier(2999));
}

INSTANTIATE_TEST_SUITE_P(Causes, BarrierTest, ::testing::ValuesIn(Causes),
                         [](const ::testing::TestParamInfo<Uncertainty>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

// The barrier names no article whose read answer may still come, nor the one parked behind it.
TEST(EngineBarrierNumber, SkipsOwedAndParkedArticles) {
    enum class Before { Cancel, GiveUp, ResendAnswered };
    struct Case {
        const char* name;
        Before before;
        int first;  // the article read that leaves the line uncertain
        int parked;
        int expected;
    };
    const Case cases[] = {
        {"the parked read names the first choice", Before::Cancel, 7, 3000, 2999},
        {"a given-up read is owed", Before::GiveUp, 3000, 5, 2999},
        {"a read answered after a re-send is owed", Before::ResendAnswered, 3000, 5, 2999},
        {"a cancelled read is owed", Before::Cancel, 3000, 5, 2999},
        {"owed and parked", Before::GiveUp, 3000, 2999, 2998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture g;
        g.enterServiceMode();
        g.form.engine.setReplyHandler(Code::ReadArticle,
                                      [&g](uint8_t) { g.form.engine.AcceptReply(); });
        auto read = [&g](int n) {
            g.form.run([&g, n] {
                g.form.engine.TxFrame[3] = static_cast<uint8_t>(n & 0xFF);
                g.form.engine.TxFrame[4] = static_cast<uint8_t>(n >> 8);
                g.form.engine.SendCommand(
                    Code::ReadArticle, 6,
                    answeredByRecord(Code::ReadArticle, static_cast<uint16_t>(n), 2));
            });
        };
        read(c.first);
        switch (c.before) {
            case Before::Cancel:
                cancelOn(g);
                break;
            case Before::GiveUp:
                g.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
                break;
            case Before::ResendAnswered:
                g.clock.advance(TransactionEngine::ReplyTimeoutMs);
                g.port.deliver(articleAnswer(c.first));
                break;
        }
        ASSERT_EQ(g.form.engine.state(), LinkState::Uncertain);
        g.port.writes.clear();
        read(c.parked);
        ASSERT_EQ(g.port.writes.size(), 1u);
        EXPECT_EQ(g.port.writes[0], barrier(c.expected));
        g.port.deliver(articleAnswer(c.first));
        EXPECT_EQ(g.port.writes.size(), 1u) << "an owed answer is not the barrier's";
        g.port.deliver(articleAnswer(c.expected));
        EXPECT_EQ(g.port.lastWrite(), barrier(c.parked)) << "the parked read goes out";
    }
}

// A line that never lost an answer gets no barrier, however many exchanges it carries.
TEST_F(EngineTest, CleanLineGetsNoBarrier) {
    for (int i = 0; i < 5; ++i) {
        sendClockRead();
        f.port.deliver(clockReply(static_cast<uint8_t>(30 + i)));
    }
    EXPECT_EQ(f.port.writes, std::vector<QByteArray>(5, ClockRequest));
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(engine().BarriersSent, 0);
    EXPECT_EQ(engine().state(), LinkState::Idle);
}

// Outside service mode the printer answers only the enter request: it goes out without a
// barrier, and the line stays uncertain, so the first request in service mode gets one.
TEST(EngineOutsideServiceMode, EnterRequestGoesOutWithoutABarrier) {
    FormFixture f;
    f.w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
    f.w.BtnCom.click();
    f.w.BtnCom.click();
    f.w.BtnCom.click();
    ASSERT_EQ(f.form.engine.state(), LinkState::Uncertain);
    f.w.BtnServiceMode.click();
    const QByteArray enter = FormFixture::frame(Code::EnterService, {familyHigh(), familyLow()});
    ASSERT_EQ(f.port.writes, std::vector<QByteArray>{enter});
    EXPECT_EQ(f.form.engine.BarriersSent, 0);
    f.deliverSettled(enter);
    EXPECT_TRUE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.form.engine.state(), LinkState::Uncertain);
    f.w.btnCompanyRead.click();
    EXPECT_EQ(f.port.lastWrite(), barrier(3000));
}

// --- The unsolicited 0x96 -------------------------------------------------------------------

// The 0x96 is handled whenever it comes, but it never answers, revives or re-arms a request.
TEST_F(EngineTest, TotalsClearedNeverRevivesARequest) {
    const QByteArray cleared = FormFixture::frame(Code::TotalsCleared, {4});
    sendClockRead();
    f.port.deliver(cleared);
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("4"));
    EXPECT_TRUE(engine().AwaitingReply()) << "the clock read is still in flight";
    EXPECT_FALSE(f.w.page.enabled());
    f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.port.writes.size(), 4u);

    f.w.ONum.setText(QString());
    f.port.deliver(cleared);
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("4"));
    EXPECT_FALSE(engine().AwaitingReply());
    EXPECT_FALSE(engine().replyTimer().isEnabled());
    f.clock.advance(60000);
    EXPECT_EQ(f.port.writes.size(), 4u) << "the given-up request is not sent again";
    EXPECT_EQ(f.dialogs.boxes.size(), 1u) << "no second no-reply box";

    // While the barrier is in flight a 0x96 does not stand for its answer.
    sendClockRead();
    ASSERT_EQ(f.port.lastWrite(), barrier(3000));
    f.port.deliver(cleared);
    EXPECT_EQ(engine().state(), LinkState::Draining);
    EXPECT_EQ(f.port.writes.size(), 5u);
}

}  // namespace
}  // namespace tarvik::testing
