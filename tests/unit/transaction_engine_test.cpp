#include "link/transaction_engine.h"

#include <gtest/gtest.h>

#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

const QString NoReply =
    QStringLiteral("Nema odziva sa komunikacionog porta.Molimo proverite prikljucke.");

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
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.w.LedRec.lit());
    f.port.deliverHex("5f60000d");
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
    f.port.deliverHex("5f60000d");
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

// A printer busy past the reply timer answers both copies of the request for line 3; the second
// copy arrives after the request for line 4 went out and is discarded, so every row holds its
// own line and the chain runs once.
TEST_F(EngineTest, LateCopyAfterTheNextRequestIsDiscarded) {
    f.w.btnCompanyRead.click();
    f.port.deliver(companyLineReply(1, "Jedan"));
    f.port.deliver(companyLineReply(2, "Dva"));
    f.clock.advance(5000);
    ASSERT_EQ(f.port.writes.size(), 4u) << "line 3 sent twice";
    f.port.deliver(companyLineReply(3, "Tri"));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {4}));
    f.port.deliver(companyLineReply(3, "Tri"));
    EXPECT_EQ(f.port.writes.size(), 5u) << "the copy sends nothing";
    for (int line = 4; line <= 20; ++line) {
        f.port.deliver(companyLineReply(line, QByteArray::number(line).constData()));
    }
    EXPECT_EQ(f.port.writes.size(), 21u);
    EXPECT_EQ(f.w.names.cell(1, 3), QStringLiteral("Tri"));
    EXPECT_EQ(f.w.names.cell(1, 4), QStringLiteral("4"));
    EXPECT_EQ(f.w.names.cell(1, 20), QStringLiteral("20"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
}

// After a cancel the receiver may start inside a payload; a frame that lines up there by chance
// (5F 00 00 0D passes the enter reply's test) answers nothing, so it shows no box and leaves the
// reply timer of the real request running.
TEST_F(EngineTest, FalseFrameInsideAPayloadIsNeverTaken) {
    f.w.btnCompanyRead.click();
    f.port.deliverHex("5f3026");  // the head of a reply, then the line is cut
    f.w.BtnOtkaz.setVisible(true);
    f.w.BtnOtkaz.click();
    f.w.btnCompanyRead.click();
    f.port.deliverHex("41");  // thrown away after the cancel
    f.port.deliverHex("5f00000d5f30");
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.form.engine.replyTimer().isEnabled());
    EXPECT_FALSE(f.w.page.enabled());
    f.port.deliver(companyLineReply(1, "Jedan").mid(2));
    EXPECT_EQ(f.w.names.cell(1, 1), QStringLiteral("Jedan"));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {2}));
}

// Frames that arrive together are taken one after the other, each by its own length.
TEST_F(EngineTest, FramesInOnePieceAreEachHandled) {
    f.w.btnCompanyRead.click();
    f.port.deliver(companyLineReply(1, "Jedan") + FormFixture::frame(Code::TotalsCleared, {4}) +
                   companyLineReply(2, "Dva"));
    EXPECT_EQ(f.w.names.cell(1, 1), QStringLiteral("Jedan"));
    EXPECT_EQ(f.w.names.cell(1, 2), QStringLiteral("Dva"));
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("4"));
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {3}));
    EXPECT_FALSE(f.w.page.enabled());
}

// A refused request that was sent twice is refused twice: the user sees one box.
TEST_F(EngineTest, CopyOfARefusalShowsNoSecondBox) {
    sendClockRead();
    f.clock.advance(5000);
    const QByteArray refusal =
        FormFixture::frame(Code::RefusalTryAgain, {familyHigh(), familyLow()});
    f.port.deliver(refusal);
    f.port.deliver(refusal);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Pokusajte ponovo!!!"));
}

TEST_F(EngineTest, ReplyInPiecesIsAcceptedOnTheLastPiece) {
    sendClockRead();
    f.port.deliverHex("5f");
    f.port.deliverHex("60");
    EXPECT_EQ(accepted, 0);
    f.port.deliverHex("000d");
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(f.form.engine.RxCount, 0);
}

TEST_F(EngineTest, CancelThrowsAwayTheNextPiece) {
    sendClockRead();
    f.w.BtnOtkaz.setVisible(true);
    f.w.BtnOtkaz.click();
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_FALSE(f.w.BtnOtkaz.visible());
    f.w.PBar.setPosition(5);
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_FALSE(f.form.engine.CancelRequested);
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(accepted, 0) << "nothing continues a cancelled exchange";
}

TEST_F(EngineTest, CancelThenOtherExchangeIsAnsweredAfterItsFirstResend) {
    sendClockRead();
    f.w.BtnOtkaz.setVisible(true);
    f.w.BtnOtkaz.click();
    sendClockRead();
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(accepted, 0);
    f.clock.advance(5000);
    EXPECT_EQ(f.port.writes.size(), 3u);
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(accepted, 1);
}

TEST_F(EngineTest, JunkShowsItsPrintableBytesAndIsDropped) {
    sendClockRead();
    f.port.deliverHex("41420d5f");
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("AB_"));
    EXPECT_EQ(f.form.engine.RxCount, 0);
    f.port.deliverHex("c0ff");
    EXPECT_EQ(f.w.edtStatus.text(), QString(QChar(0x0410)) + QChar(0x044F));
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(accepted, 1);
}

TEST_F(EngineTest, OverLengthFrameIsResetSoTheNextFrameStartsClean) {
    sendClockRead();
    f.port.deliverHex("5f600000000000");
    EXPECT_EQ(f.form.engine.RxCount, 0);
    f.port.deliverHex("5f60000d");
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
    f.port.deliverHex("5f60000d");
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x0D, 0x00}));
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

TEST_F(EngineTest, PortClosedWhileWaitingGivesUpOnTheFirstTick) {
    sendClockRead();
    f.w.BtnCom.click();
    f.clock.advance(5000);
    EXPECT_EQ(f.port.writes.size(), 1u);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, NoReply);
}

TEST_F(EngineTest, WriteToClosedPortIsReportedAndGivenUp) {
    f.w.BtnCom.click();
    sendClockRead();
    ASSERT_EQ(f.dialogs.errors.size(), 1u);
    f.clock.advance(5000);
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(f.w.page.enabled());
}

TEST_F(EngineTest, LampsGoOutHalfASecondAfterLighting) {
    sendClockRead();
    EXPECT_TRUE(f.w.LedTrans.lit());
    f.clock.advance(499);
    EXPECT_TRUE(f.w.LedTrans.lit());
    f.clock.advance(1);
    EXPECT_FALSE(f.w.LedTrans.lit());
    f.port.deliverHex("5f60000d");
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

}  // namespace
}  // namespace tarvik::testing
