/*
 * Clicks the buttons of a simulated main window and checks what the click wrote to a fake serial
 * port and how a canned answer changes the window. Each test builds its own FormFixture, which
 * joins form, port, dialogs and a clock that moves only when a test advances it. A click writes a
 * request, the test delivers the printer's frame, and the assertions then read InServiceMode, the
 * button states, the status line and the dialog list. The InServiceMode flag decides whether the
 * next click on the service button enters or leaves, so several tests set it or check it first.
 */
#include "link/service_mode.h"

#include <gtest/gtest.h>

#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

// The box expected when the two family bytes of a reply differ from familyHigh() and familyLow(),
// whichever reply code came with them.
const QString ForeignDevice = QStringLiteral("Ovaj program ne moze da radi sa ovim uredjajem!!!");

// The buttons the service-mode replies change, in the order of the columns below.
struct ButtonExpectation {
    const char* name;
    // A pointer to member, not to a button, so one constant table serves each new fixture;
    // checkColumn binds it to a window with f.w.*row.button.
    Button MainWindowState::*button;
    // State after a 0x00 reply with the right family bytes.
    char entered;  // '1' on, '0' off, ' ' unchanged
    // State after a 0xFD reply with the right family bytes.
    char restricted;
    // State after the printer confirms the leave request, code 0x10.
    char left;
};

// Entering turns the listed read buttons on and the write buttons off, so a write has to be opened
// by a later step. BtnLogoOpen is blank in all three columns: its row proves that the replies
// leave it alone.
const ButtonExpectation Table[] = {
    {"btnCompanyRead", &MainWindowState::btnCompanyRead, '1', '0', '0'},
    {"btnCompanyWrite", &MainWindowState::btnCompanyWrite, '0', '0', '0'},
    {"BtnLogoOpen", &MainWindowState::BtnLogoOpen, ' ', ' ', ' '},
    {"BtnLogoRead", &MainWindowState::BtnLogoRead, '1', '1', '0'},
    {"BtnLogoWrite", &MainWindowState::BtnLogoWrite, '0', '0', '0'},
    {"BtnReadDateTime", &MainWindowState::BtnReadDateTime, '1', '1', '0'},
    {"BtnWriteDateTime", &MainWindowState::BtnWriteDateTime, '0', '0', '0'},
    {"btnARead", &MainWindowState::btnARead, '1', '1', '0'},
    {"BtnAWrite", &MainWindowState::BtnAWrite, '0', '0', '0'},
    {"btnTGRead", &MainWindowState::btnTGRead, '1', '0', '0'},
    {"btnTGWrite", &MainWindowState::btnTGWrite, '0', '0', '0'},
    {"btnORead", &MainWindowState::btnORead, '1', '1', '0'},
    {"btnOWrite", &MainWindowState::btnOWrite, '0', '0', '0'},
    {"BtnBlockGet", &MainWindowState::BtnBlockGet, '1', ' ', '0'},
    {"BtnTicketGet", &MainWindowState::BtnTicketGet, '1', ' ', '0'},
    {"BtnGetCurent", &MainWindowState::BtnGetCurent, '1', ' ', '0'},
    {"BtnReadOp", &MainWindowState::BtnReadOp, '1', ' ', '0'},
    {"BtnClearOp", &MainWindowState::BtnClearOp, '0', ' ', '0'},
    {"BtnBFSave", &MainWindowState::BtnBFSave, ' ', ' ', '0'},
    {"BtnTFSave", &MainWindowState::BtnTFSave, ' ', ' ', '0'},
};

// Sets every button of the table to `on`, applies a step, and checks the column.
void checkColumn(FormFixture& f, char ButtonExpectation::*column,
                 const std::function<void()>& step) {
    // Both starting states are needed. Starting only from "on", a button that the reply forgot to
    // switch on would still pass a '1'; starting only from "off", a forgotten '0' would pass.
    for (const bool before : {false, true}) {
        for (const auto& row : Table) {
            (f.w.*row.button).setEnabled(before);
        }
        // Runs once per starting state, so a step must set up its own service-mode flag instead of
        // relying on what the previous pass left.
        step();
        for (const auto& row : Table) {
            const char want = row.*column;
            // BtnBFSave is blank in the `entered` column, so it is expected off in the first pass
            // and on in the second; BtnClearOp is '0' there and is expected off in both.
            const bool expected = want == ' ' ? before : want == '1';
            EXPECT_EQ((f.w.*row.button).enabled(), expected)
                << row.name << " (enabled before: " << before << ")";
        }
    }
}

// The high byte goes first. The enter request has the same layout as its reply, so this helper
// also builds the expected request in the reopening test.
QByteArray familyFrame(uint8_t code, uint8_t high, uint8_t low) {
    return FormFixture::frame(code, {high, low});
}

TEST(ServiceMode, PortButtonOpensAndClosesThePort) {
    FormFixture f;
    EXPECT_FALSE(f.w.BtnServiceMode.enabled());
    f.w.CBComPort.setText(QStringLiteral("/dev/pts/7"));
    f.w.BtnCom.click();
    // The name typed in the combo box must reach the port unchanged.
    EXPECT_EQ(f.port.openedName, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Zatvori port"));
    EXPECT_TRUE(f.w.BtnServiceMode.enabled());
    f.w.BtnCom.click();
    EXPECT_FALSE(f.port.isOpen());
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Otvori port"));
    EXPECT_FALSE(f.w.BtnServiceMode.enabled());
}

TEST(ServiceMode, PortThatCannotOpenShowsItsErrorAndChangesNothing) {
    FormFixture f;
    // Makes the fake port's open fail with this text, which the box must repeat word for word.
    f.port.openError = QStringLiteral("No such file or directory");
    f.w.BtnCom.click();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Otvori port"));
    EXPECT_FALSE(f.w.BtnServiceMode.enabled());
}

TEST(ServiceMode, EnterAndLeaveRequestsAreExact) {
    FormFixture f;
    std::vector<TransferOutcome> outcomes;
    // Connected before the first click, so the list compared at the end holds the enter and the
    // leave exchange, each ending exactly once.
    f.form.engine.transferEnded.connect([&](TransferOutcome o) { outcomes.push_back(o); });
    f.w.BtnCom.click();
    f.w.BtnServiceMode.click();
    // Spelled out in hex so that the check does not lean on familyFrame: start, code 00, length
    // 02, two family bytes, end.
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f0002") + QByteArray::fromHex("5441") +
                                      QByteArray::fromHex("0d"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Molimo sacekajte..."));
    EXPECT_FALSE(f.w.page.enabled());
    f.deliverSettled(familyFrame(0x00, familyHigh(), familyLow()));
    EXPECT_TRUE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Izlaz iz servisnog rezima"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uredjaj je u servisnom rezimu"));
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_TRUE(f.w.page.enabled());
    f.w.BtnServiceMode.click();
    // Leaving carries no payload: the length byte is 00 and the frame is four bytes long. The
    // printer confirms it with the same four bytes.
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f10000d"));
    f.deliverSettled(QByteArray::fromHex("5f10000d"));
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Ulaz u servisni rezim"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uredjaj nije u servisnom rezimu"));
    EXPECT_EQ(outcomes, (std::vector<TransferOutcome>{TransferOutcome::Succeeded,
                                                      TransferOutcome::Succeeded}));
}

TEST(ServiceMode, ButtonTableColumns) {
    FormFixture f;
    f.w.BtnCom.click();
    checkColumn(f, &ButtonExpectation::entered, [&] {
        // The click handler picks enter or leave by this flag, and the first pass leaves it true;
        // without the reset the second pass would send a leave request.
        f.form.serviceMode.InServiceMode = false;
        f.form.serviceMode.BtnServiceModeClick();
        f.deliverSettled(familyFrame(0x00, familyHigh(), familyLow()));
    });
    checkColumn(f, &ButtonExpectation::restricted, [&] {
        f.form.serviceMode.InServiceMode = false;
        f.form.serviceMode.BtnServiceModeClick();
        f.deliverSettled(familyFrame(0xFD, familyHigh(), familyLow()));
    });
    checkColumn(f, &ButtonExpectation::left, [&] {
        // The mirror case: the first pass ends outside service mode, so the flag is forced back on
        // to make the click send a leave request.
        f.form.serviceMode.InServiceMode = true;
        f.form.serviceMode.BtnServiceModeClick();
        // Identical answers before may be the line's copies: a barrier may go first.
        f.answerBarrier();
        f.deliverSettled(QByteArray::fromHex("5f10000d"));
    });
}

// A 0xFD reply still enters service mode; the box only warns, and the caption and status line are
// the same as after a plain entry.
TEST(ServiceMode, RestrictedModeShowsThePendingAmountBox) {
    FormFixture f;
    f.w.BtnCom.click();
    f.w.BtnServiceMode.click();
    f.deliverSettled(familyFrame(0xFD, familyHigh(), familyLow()));
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text,
              QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj"));
    EXPECT_TRUE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uredjaj je u servisnom rezimu"));
    EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Izlaz iz servisnog rezima"));
}

TEST(ServiceMode, ForeignFamilyCodeChangesNothing) {
    struct Case {
        const char* what;
        uint8_t code;
        uint8_t high;
        uint8_t low;
        QString expectedBox;
    };
    // The family bytes are checked before the code is acted on: 0xF5 asks to try again only when
    // both match, and shows the foreign-device box otherwise. Flipping one bit or adding one
    // always yields a different byte, even where the addition wraps from 255 to 0.
    const Case cases[] = {
        {"enter, low byte differs", 0x00, familyHigh(), uint8_t(familyLow() ^ 1), ForeignDevice},
        {"enter, high byte differs", 0x00, uint8_t(familyHigh() ^ 1), familyLow(), ForeignDevice},
        {"pending amount, foreign", 0xFD, familyHigh(), 0x00, ForeignDevice},
        {"try again, right family", 0xF5, familyHigh(), familyLow(),
         QStringLiteral("Pokusajte ponovo!!!")},
        {"try again, low byte differs", 0xF5, familyHigh(), uint8_t(familyLow() + 1),
         ForeignDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.w.BtnCom.click();
        f.w.BtnServiceMode.click();
        f.deliverSettled(familyFrame(c.code, c.high, c.low));
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
        EXPECT_EQ(f.dialogs.boxes[0].text, c.expectedBox);
        EXPECT_FALSE(f.form.serviceMode.InServiceMode);
        EXPECT_FALSE(f.w.btnCompanyRead.enabled());
        EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Ulaz u servisni rezim"));
        EXPECT_TRUE(f.w.page.enabled()) << "the refusal ends the exchange";
        // Thirty seconds is longer than four sends at five-second intervals, so a re-send left
        // armed would show up in the count below.
        f.clock.advance(30000);
        EXPECT_EQ(f.port.writes.size(), 1u) << "no re-send after an accepted refusal";
    }
    FormFixture f;
    f.w.BtnCom.click();
    f.w.BtnServiceMode.click();
    // The low byte is wrong here, yet the status text is set; only InServiceMode, checked in the
    // loop, tells whether the mode was entered.
    f.deliverSettled(familyFrame(0x00, familyHigh(), 0x00));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uredjaj je u servisnom rezimu"))
        << "the status line still says so";
}

// Closing the port takes the printer and the window out of service mode, so that nothing is
// written after the port opens again before service mode is entered anew.
TEST(ServiceMode, ClosingThePortInServiceModeLeavesServiceMode) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnCom.click();
    // Comparing the whole list shows that the leave frame is the one thing written. No answer is
    // delivered, so closing does not depend on the printer's confirmation.
    EXPECT_EQ(f.port.writes, std::vector<QByteArray>{QByteArray::fromHex("5f10000d")});
    EXPECT_FALSE(f.port.isOpen());
    EXPECT_FALSE(f.w.BtnServiceMode.enabled());
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
    EXPECT_EQ(f.w.BtnServiceMode.caption(), QStringLiteral("Ulaz u servisni rezim"));
    for (const Button* b :
         {&f.w.btnCompanyRead, &f.w.btnARead, &f.w.btnORead, &f.w.BtnAWrite, &f.w.BtnBlockGet}) {
        EXPECT_FALSE(b->enabled());
    }
    f.w.BtnCom.click();
    EXPECT_TRUE(f.w.BtnServiceMode.enabled());
    f.w.BtnServiceMode.click();
    // Had the flag survived the closing, this click would have sent the leave frame instead.
    EXPECT_EQ(f.port.lastWrite(), familyFrame(0x00, familyHigh(), familyLow()))
        << "the next request enters service mode";
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST(ServiceMode, CloseQuerySendsLeaveBeforeClosingThePort) {
    FormFixture f;
    f.enterServiceMode();
    std::vector<bool> openAtWrite;
    // The port is closed by the time FormCloseQuery returns, so the order can only be seen by
    // sampling isOpen() at the moment of the write.
    f.port.onWrite = [&](const QByteArray&) { openAtWrite.push_back(f.port.isOpen()); };
    f.form.FormCloseQuery();
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], QByteArray::fromHex("5f10000d"));
    EXPECT_EQ(openAtWrite, std::vector<bool>{true});
    EXPECT_FALSE(f.port.isOpen());

    // Outside service mode there is nothing to leave: the port closes without a byte being
    // written.
    FormFixture notInService;
    notInService.w.BtnCom.click();
    notInService.form.FormCloseQuery();
    EXPECT_TRUE(notInService.port.writes.empty());
    EXPECT_FALSE(notInService.port.isOpen());
}

// One box tells the adapter is gone; the transfer it cut ends with it, without a no-reply box.
TEST(ServiceMode, UnpluggedAdapterIsReportedOnceAndThePortTreatedAsClosed) {
    FormFixture f;
    f.enterServiceMode();
    std::vector<TransferOutcome> outcomes;
    // Connected after service mode was entered, so the list holds only the end of the clock read.
    f.form.engine.transferEnded.connect([&](TransferOutcome o) { outcomes.push_back(o); });
    f.form.engine.clearTxFrame();
    f.form.run([&] { f.form.engine.SendCommand(Code::ReadClock, 4); });
    f.port.lose(QStringLiteral("Resource temporarily unavailable"));
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Resource temporarily unavailable"));
    EXPECT_FALSE(f.port.isOpen());
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Otvori port"));
    EXPECT_FALSE(f.w.BtnServiceMode.enabled());
    EXPECT_FALSE(f.form.serviceMode.InServiceMode);
    // Cancelled, not NoReply: the loss ends the transfer at once instead of letting its re-sends
    // run out.
    EXPECT_EQ(outcomes, std::vector<TransferOutcome>{TransferOutcome::Cancelled});
    // Moves past the point where a silent request would have been given up with a second box.
    f.clock.advance(30000);
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(f.w.page.enabled());
}

}  // namespace
}  // namespace tarvik::testing
