// The engine on lines and printers that go wrong: handlers that fail, sends the port refuses, a
// printer switched off and on behind the window's back, and lines that echo every request.
#include <gtest/gtest.h>

#include <set>

#include "link/messages.h"
#include "link/transaction_engine.h"
#include "tests/support/form_fixture.h"
#include "window/platform_error.h"

namespace tarvik::testing {
namespace {

QByteArray articleRead(int n) {
    return FormFixture::frame(Code::ReadArticle,
                              {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)});
}

// The clock's answer; `minute` tells one answer from another.
QByteArray clockReply(uint8_t minute) {
    return FormFixture::frame(Code::ReadClock, {minute, 18, 21, 12, 26});
}

const QByteArray ClockRead = QByteArray::fromHex("5f60000d");
const QByteArray Refusal = FormFixture::frame(Code::RefusalTryAgain, {familyHigh(), familyLow()});
const QByteArray Pending =
    FormFixture::frame(Code::RefusalAmountPending, {familyHigh(), familyLow()});

// A form in service mode whose clock read handler records the minute of each answer it is given;
// it fails (as a conversion error would) while `failing` is set.
class EngineLine : public ::testing::Test {
  protected:
    EngineLine() {
        f.enterServiceMode();
        e.setReplyHandler(Code::ReadClock, [this](uint8_t) {
            e.AcceptReply();
            minutes.push_back(e.RxBuffer.payload(0));
            if (failing) {
                throw PlatformError(QStringLiteral("'1.200,00' nije ispravan broj"));
            }
            e.endTransfer(TransferOutcome::Succeeded);
        });
        e.transferEnded.connect([this](TransferOutcome o) { ends.push_back(o); });
    }
    void sendClockRead() {
        f.form.run([this] { e.SendCommand(Code::ReadClock, 4); });
    }
    // Cancels a clock read, so the printer may still owe its answer.
    void makeUncertain() {
        sendClockRead();
        f.form.run([this] { e.BtnOtkazClick(); });
        ends.clear();
        f.port.writes.clear();
        ASSERT_EQ(e.state(), LinkState::Uncertain);
    }

    FormFixture f;
    TransactionEngine& e = f.form.engine;
    std::vector<int> minutes;
    std::vector<TransferOutcome> ends;
    bool failing = false;
};

// The frame a failing handler was given is off the buffer before it ran: the next request's
// answer is its own, and the failed transfer is told as failed.
TEST_F(EngineLine, AFrameWhoseHandlerFailsIsNeverHandledAgain) {
    failing = true;
    sendClockRead();
    f.port.deliver(clockReply(0x11));
    ASSERT_EQ(f.dialogs.errors.size(), 1u);
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::Failed});
    EXPECT_EQ(e.RxCount, 0);
    failing = false;
    sendClockRead();
    f.port.deliver(clockReply(0x22));
    EXPECT_EQ(minutes, (std::vector<int>{0x11, 0x22}));
    EXPECT_EQ(ends,
              (std::vector<TransferOutcome>{TransferOutcome::Failed, TransferOutcome::Succeeded}));
}

// Bytes held when a request goes out (the tail of a copy that came with the answer before) never
// become its answer.
TEST_F(EngineLine, BytesHeldWhenARequestGoesOutNeverAnswerIt) {
    sendClockRead();
    f.port.deliver(clockReply(0x11) + clockReply(0x12).left(4));
    sendClockRead();
    f.port.deliver(clockReply(0x12).mid(4));
    EXPECT_EQ(minutes, std::vector<int>{0x11});
    EXPECT_TRUE(e.AwaitingReply());
    f.port.deliver(clockReply(0x13));
    EXPECT_EQ(minutes, (std::vector<int>{0x11, 0x13}));
}

// Every send the port refuses (the barrier, the request parked behind it once the barrier is
// answered, a re-send, a chain's next request) ends the transfer at once, once, in the
// uncertain state, with the port's text; what arrives afterwards answers nothing, and the next
// barrier names another number.
TEST_F(EngineLine, AFailedSendEndsInANamedStateAndTheTransferIsTold) {
    enum class Which { Barrier, Parked, Resend };
    for (const Which which : {Which::Barrier, Which::Parked, Which::Resend}) {
        SCOPED_TRACE(static_cast<int>(which));
        FormFixture g;
        g.enterServiceMode();
        TransactionEngine& ge = g.form.engine;
        int handled = 0;
        ge.setReplyHandler(Code::ReadClock, [&](uint8_t) {
            ge.AcceptReply();
            ++handled;
        });
        std::vector<TransferOutcome> outcomes;
        ge.transferEnded.connect([&](TransferOutcome o) { outcomes.push_back(o); });
        const auto clockRead = [&] { g.form.run([&] { ge.SendCommand(Code::ReadClock, 4); }); };
        clockRead();
        g.form.run([&] { ge.BtnOtkazClick(); });
        outcomes.clear();
        const QString refused = QStringLiteral("Input/output error");
        if (which == Which::Barrier) {
            g.port.writeError = refused;
            clockRead();
        } else if (which == Which::Parked) {
            clockRead();
            g.port.writeError = refused;
            g.port.deliver(FormFixture::articleReadAnswer(articleRead(3000)));
        } else {
            clockRead();
            g.port.deliver(FormFixture::articleReadAnswer(articleRead(3000)));
            g.port.writeError = refused;
            g.clock.advance(TransactionEngine::ReplyTimeoutMs);
        }
        ASSERT_EQ(g.dialogs.errors, std::vector<QString>{refused});
        EXPECT_EQ(outcomes, std::vector<TransferOutcome>{TransferOutcome::Failed});
        EXPECT_EQ(ge.state(), LinkState::Uncertain);
        EXPECT_FALSE(ge.replyTimer().isEnabled());
        EXPECT_TRUE(g.w.page.enabled());
        g.port.writeError.clear();
        g.port.deliver(FormFixture::articleReadAnswer(articleRead(3000)));
        g.port.deliver(clockReply(0x30));
        EXPECT_EQ(handled, 0) << "nothing answers a transfer that ended";
        g.clock.advance(30000);
        EXPECT_TRUE(g.dialogs.boxes.empty());
        g.port.writes.clear();
        clockRead();
        ASSERT_EQ(g.port.writes.size(), 1u);
        EXPECT_EQ(g.port.writes[0], articleRead(2999)) << "the next barrier names another number";
    }
}

// Barriers that are never answered stay owed: no number goes out twice, and once every number
// is owed no barrier and no request goes out.
TEST_F(EngineLine, OwedBarrierNumbersAreNeverReused) {
    makeUncertain();
    std::set<QByteArray> barriers;
    for (int i = 0; i < 3000; ++i) {
        f.port.writes.clear();
        sendClockRead();
        if (f.port.writes.empty()) {
            break;
        }
        ASSERT_EQ(f.port.writes.size(), 1u);
        ASSERT_EQ(f.port.writes[0].size(), 6) << "a barrier";
        EXPECT_TRUE(barriers.insert(f.port.writes[0]).second) << "sent twice: " << i;
        f.form.run([this] { e.BtnOtkazClick(); });
    }
    EXPECT_EQ(barriers.size(), 3000u);
    ends.clear();
    f.port.writes.clear();
    sendClockRead();
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::NoReply});
    EXPECT_EQ(e.state(), LinkState::Uncertain);
    EXPECT_TRUE(f.w.page.enabled());
}

// A printer switched off and on refuses the barrier: the refusal is the barrier's answer, the
// line is in step, the refusal's box is shown and the parked request is not sent.
TEST_F(EngineLine, ARefusedBarrierIsAnsweredAndEndsTheParkedTransfer) {
    struct Case {
        const char* name;
        QByteArray refusal;
        QString box;
    };
    const Case cases[] = {
        {"try again", Refusal, QStringLiteral("Pokusajte ponovo!!!")},
        {"amount pending", Pending,
         QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture g;
        g.enterServiceMode();
        g.form.run([&] { g.form.engine.SendCommand(Code::ReadClock, 4); });
        g.form.run([&] { g.form.engine.BtnOtkazClick(); });
        std::vector<TransferOutcome> outcomes;
        g.form.engine.transferEnded.connect([&](TransferOutcome o) { outcomes.push_back(o); });
        g.port.writes.clear();
        g.w.btnCompanyRead.click();
        ASSERT_EQ(g.port.writes, std::vector<QByteArray>{articleRead(3000)});
        g.port.deliver(c.refusal);
        ASSERT_EQ(g.dialogs.boxes.size(), 1u);
        EXPECT_EQ(g.dialogs.boxes[0].text, c.box);
        EXPECT_EQ(g.form.engine.state(), LinkState::Idle);
        EXPECT_EQ(outcomes, std::vector<TransferOutcome>{TransferOutcome::Refused});
        g.clock.advance(30000);
        EXPECT_EQ(g.port.writes.size(), 1u) << "neither the barrier nor the read is sent again";
        EXPECT_EQ(g.dialogs.boxes.size(), 1u);
        g.w.BtnReadDateTime.click();
        EXPECT_EQ(g.port.lastWrite(), ClockRead) << "the next request goes out without a barrier";
    }
}

// A printer that left service mode answers nothing but the enter request: the silent barrier
// ends in one box that says so, and the window is outside service mode, ready to enter again.
TEST_F(EngineLine, ASilentBarrierInServiceModeLeavesServiceMode) {
    makeUncertain();
    f.w.btnCompanyRead.click();
    ASSERT_EQ(f.port.writes, std::vector<QByteArray>{articleRead(3000)});
    f.clock.advance(TransactionEngine::MostSends * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, PrinterRestartedText);
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Ulaz u servisni rezim"));
    EXPECT_TRUE(f.w.BtnServiceMode.enabled());
    EXPECT_FALSE(f.w.btnCompanyRead.enabled());
    EXPECT_FALSE(f.w.btnARead.enabled());
    EXPECT_EQ(ends, std::vector<TransferOutcome>{TransferOutcome::NoReply});
    f.port.writes.clear();
    f.w.BtnServiceMode.click();
    EXPECT_EQ(f.port.writes, std::vector<QByteArray>{FormFixture::frame(
                                 Code::EnterService, {familyHigh(), familyLow()})});
}

// Leaving service mode never waits behind a barrier; unanswered, it leaves the window outside
// service mode with the same box.
TEST_F(EngineLine, TheLeaveRequestNeverWaitsBehindABarrier) {
    makeUncertain();
    f.w.BtnServiceMode.click();
    ASSERT_EQ(f.port.writes, std::vector<QByteArray>{QByteArray::fromHex("5f10000d")});
    f.clock.advance(TransactionEngine::MostSends * TransactionEngine::ReplyTimeoutMs);
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, PrinterRestartedText);
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
}

// --- Echo -----------------------------------------------------------------------------------

enum class Line { Unknown, Echoes, Silent };

// Teaches the engine the line with one clock read whose answer differs from its request.
void teach(FormFixture& g, Line line) {
    if (line == Line::Unknown) {
        return;
    }
    g.form.engine.setReplyHandler(Code::ReadClock, [&g](uint8_t) { g.form.engine.AcceptReply(); });
    g.form.run([&] { g.form.engine.SendCommand(Code::ReadClock, 4); });
    if (line == Line::Echoes) {
        g.port.deliver(ClockRead);
    }
    g.port.deliver(clockReply(0x30));
    ASSERT_EQ(g.form.engine.lineEcho().line(),
              line == Line::Echoes ? LineEcho::Line::Echoes : LineEcho::Line::Silent);
}

// For every write whose ack may equal its request, on every kind of line: the echo is dropped
// and an ack equal to the request is the answer; on a line not known yet an equal frame is the
// answer once nothing follows it.
TEST(EngineEcho, AnAnswerEqualToItsRequestIsTakenOnEveryLine) {
    struct Request {
        const char* name;
        uint8_t code;
        QByteArray payload;
    };
    const Request requests[] = {
        {"company line write", Code::WriteCompanyLine, QByteArray(1, '\x01') + QByteArray(38, 'L')},
        {"clock write", Code::WriteClock, QByteArray::fromHex("1e2d12001a0c1a")},
        {"conductor write", Code::WriteConductor, QByteArray(1, '\x03') + QByteArray(38, 'C')},
        {"logo flag write", Code::WriteLogoFlag, QByteArray(1, '\x33')},
        {"enter", Code::EnterService, QByteArray::fromHex("5441")},
        {"leave", Code::LeaveService, {}},
    };
    for (const Request& r : requests) {
        for (const Line line : {Line::Unknown, Line::Echoes, Line::Silent}) {
            SCOPED_TRACE(std::string(r.name) + " on line " +
                         std::to_string(static_cast<int>(line)));
            FormFixture g;
            g.enterServiceMode();
            teach(g, line);
            TransactionEngine& ge = g.form.engine;
            int answers = 0;
            ge.setReplyHandler(r.code, [&](uint8_t) {
                ge.AcceptReplyQuietly();
                ++answers;
            });
            const QByteArray request = FormFixture::frame(r.code, r.payload);
            g.form.run([&] {
                std::copy(request.begin(), request.end(), ge.TxFrame.begin());
                ge.sendBuiltFrame(static_cast<int>(request.size()));
            });
            if (line == Line::Echoes) {
                g.port.deliver(request.left(3));
                g.port.deliver(request.mid(3));
                EXPECT_EQ(answers, 0) << "the echo";
            }
            g.port.deliver(request);
            if (line == Line::Unknown) {
                EXPECT_EQ(answers, 0) << "not yet: a second frame would make it the echo";
                g.clock.advance(LineEcho::waitMs(static_cast<int>(request.size())));
            }
            EXPECT_EQ(answers, 1);
            EXPECT_FALSE(ge.AwaitingReply());
            g.clock.advance(30000);
            EXPECT_TRUE(g.dialogs.boxes.empty());
            EXPECT_EQ(g.port.writes.size(), 1u + (line == Line::Unknown ? 0u : 1u));
        }
    }
}

// While the line is not known, a frame equal to the request followed by another frame was the
// echo; the line is learnt from the first answer that differs from its request.
TEST(EngineEcho, AnEqualFrameFollowedByAnotherIsTheEchoAndTeachesTheLine) {
    for (const bool echoing : {true, false}) {
        SCOPED_TRACE(echoing ? "echoing line" : "plain line");
        FormFixture g;
        g.enterServiceMode();
        ASSERT_EQ(g.form.engine.lineEcho().line(), LineEcho::Line::Unknown)
            << "the enter exchange answers with its request and teaches nothing";
        g.w.btnCompanyRead.click();
        const QByteArray request = FormFixture::frame(Code::ReadCompanyLine, {1});
        ASSERT_EQ(g.port.lastWrite(), request);
        if (echoing) {
            g.port.deliver(request);
        }
        QByteArray line(38, '\0');
        line[0] = 1;
        line.replace(1, 5, "Firma");
        g.port.deliver(FormFixture::frame(Code::ReadCompanyLine, line));
        EXPECT_EQ(g.w.names.cell(1, 1), QStringLiteral("Firma"));
        EXPECT_EQ(g.port.lastWrite(), FormFixture::frame(Code::ReadCompanyLine, {2}));
        EXPECT_EQ(g.form.engine.lineEcho().line(),
                  echoing ? LineEcho::Line::Echoes : LineEcho::Line::Silent);
    }
}

// Opening the port again may be another line: what was learnt is forgotten.
TEST(EngineEcho, ANewConnectionForgetsTheLine) {
    FormFixture g;
    g.enterServiceMode();
    teach(g, Line::Echoes);
    g.w.BtnCom.click();
    g.w.BtnCom.click();
    EXPECT_EQ(g.form.engine.lineEcho().line(), LineEcho::Line::Unknown);
}

}  // namespace
}  // namespace tarvik::testing
