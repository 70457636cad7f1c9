/*
 * Keeps the program's idea of whether the printer is in service mode, and the buttons that depend
 * on it. One button serves both ways: InServiceMode decides whether the enter or the leave request
 * is built, and the flag changes only when a reply handler registered with the engine runs, or
 * when the port closes or the printer falls silent. Each change applies one column of ButtonTable.
 * The engine also asks for the flag to learn whether a barrier can be sent, so it must follow the
 * printer closely.
 */
#include "link/service_mode.h"

#include <array>
#include <exception>

#include "link/messages.h"

namespace tarvik {

namespace {

enum class Set { Keep, On, Off };

// One record button, named by a pointer to member so that the table is tied to no particular
// window, with its setting for each of the three changes of mode.
struct ButtonRow {
    Button MainWindowState::*button;
    Set entered;
    Set restricted;
    Set left;
};

// What entering, restricted entering and leaving service mode do to the record buttons.
constexpr std::array<ButtonRow, 20> ButtonTable{{
    {&MainWindowState::btnCompanyRead, Set::On, Set::Off, Set::Off},
    {&MainWindowState::btnCompanyWrite, Set::Off, Set::Off, Set::Off},
    {&MainWindowState::BtnLogoOpen, Set::Keep, Set::Keep, Set::Keep},
    {&MainWindowState::BtnLogoRead, Set::On, Set::On, Set::Off},
    {&MainWindowState::BtnLogoWrite, Set::Off, Set::Off, Set::Off},
    {&MainWindowState::BtnReadDateTime, Set::On, Set::On, Set::Off},
    {&MainWindowState::BtnWriteDateTime, Set::Off, Set::Off, Set::Off},
    {&MainWindowState::btnARead, Set::On, Set::On, Set::Off},
    {&MainWindowState::BtnAWrite, Set::Off, Set::Off, Set::Off},
    {&MainWindowState::btnTGRead, Set::On, Set::Off, Set::Off},
    {&MainWindowState::btnTGWrite, Set::Off, Set::Off, Set::Off},
    {&MainWindowState::btnORead, Set::On, Set::On, Set::Off},
    {&MainWindowState::btnOWrite, Set::Off, Set::Off, Set::Off},
    {&MainWindowState::BtnBlockGet, Set::On, Set::Keep, Set::Off},
    {&MainWindowState::BtnTicketGet, Set::On, Set::Keep, Set::Off},
    {&MainWindowState::BtnGetCurent, Set::On, Set::Keep, Set::Off},
    {&MainWindowState::BtnReadOp, Set::On, Set::Keep, Set::Off},
    {&MainWindowState::BtnClearOp, Set::Off, Set::Keep, Set::Off},
    {&MainWindowState::BtnBFSave, Set::Keep, Set::Keep, Set::Off},
    {&MainWindowState::BtnTFSave, Set::Keep, Set::Keep, Set::Off},
}};

// The caller names the column by pointer to member. Keep skips the button, so its present state
// survives: after a restricted entry BtnBlockGet stays as it was, while after leaving it is off.
void apply(MainWindowState& w, Set ButtonRow::*column) {
    for (const ButtonRow& row : ButtonTable) {
        const Set set = row.*column;
        if (set != Set::Keep) {
            (w.*row.button).setEnabled(set == Set::On);
        }
    }
}

const QString EnterCaption = QStringLiteral("Ulaz u servisni rezim");
const QString LeaveCaption = QStringLiteral("Izlaz iz servisnog rezima");
const QString OpenPortCaption = QStringLiteral("Otvori port");
const QString ClosePortCaption = QStringLiteral("Zatvori port");

}  // namespace

// The handlers capture `this`, so the object must stay alive and at its address for as long as the
// engine can call them. The barrier test reads InServiceMode when it is called, not when it is
// registered.
ServiceMode::ServiceMode(TransactionEngine& engine) : engine_(engine), w_(engine.window()) {
    engine_.setReplyHandler(Code::EnterService, [this](uint8_t) { onEnterReply(); });
    engine_.setReplyHandler(Code::LeaveService, [this](uint8_t) { onLeaveReply(); });
    engine_.setReplyHandler(Code::RefusalTryAgain, [this](uint8_t) { onTryAgainRefusal(); });
    engine_.setReplyHandler(Code::RefusalAmountPending,
                            [this](uint8_t) { onAmountPendingRefusal(); });
    // Outside service mode the printer answers only the enter request.
    engine_.setBarrierPossible([this] { return InServiceMode; });
    engine_.setSilenceHandler([this] { return onPrinterSilent(); });
}

// A barrier or a leave request given up in service mode: the printer has likely left it.
bool ServiceMode::onPrinterSilent() {
    if (!InServiceMode) {
        return false;
    }
    markLeft();
    // The mode is already marked as left here, so a further silence returns false above and the
    // message is not repeated until service mode is entered again.
    engine_.dialogs().messageBox(ErrorCaption, PrinterRestartedText);
    return true;
}

void ServiceMode::markLeft() {
    w_.BtnServiceMode.setCaption(EnterCaption);
    InServiceMode = false;
    apply(w_, &ButtonRow::left);
}

void ServiceMode::reportNotInServiceMode(Dialogs& dialogs) {
    dialogs.messageBox(ErrorCaption, NotInServiceModeText);
}

void ServiceMode::BtnComClick() {
    SerialPort& port = engine_.port();
    if (port.isOpen()) {
        // The printer is taken out of service mode, as when the window closes; after the port
        // opens again the user enters service mode anew, and nothing is written before.
        leaveUnanswered();
        // The order matters: the leave request needs an open port and InServiceMode still set, so
        // the port closes after it and markPortClosed clears the flag last.
        port.close();
        engine_.portClosed();
        markPortClosed();
        return;
    }
    const QString error = port.open(w_.CBComPort.text());
    // An empty text means the port opened. On an error nothing has changed yet, so the caption
    // still offers to open the port.
    if (!error.isEmpty()) {
        engine_.dialogs().messageBox(ErrorCaption, error);
        return;
    }
    engine_.portOpened();
    w_.BtnCom.setCaption(ClosePortCaption);
    w_.BtnServiceMode.setEnabled(true);
}

void ServiceMode::markPortClosed() {
    w_.BtnCom.setCaption(OpenPortCaption);
    w_.BtnServiceMode.setEnabled(false);
    // Outside service mode the record buttons are left as they stand; only the port caption and
    // the service button change.
    if (InServiceMode) {
        markLeft();
    }
}

// Unlike a click on the port button, this sends no leave request, as the line is taken to be gone.
// The message comes last, when the window already shows the closed port.
void ServiceMode::portLost(const QString& error) {
    SerialPort& port = engine_.port();
    if (port.isOpen()) {
        port.close();
    }
    engine_.portClosed();
    markPortClosed();
    engine_.dialogs().messageBox(ErrorCaption, error);
}

// Builds the enter or the leave request in TxFrame and gives its length.
int ServiceMode::buildServiceRequest() {
    engine_.clearTxFrame();
    auto& tx = engine_.TxFrame;
    tx[0] = FrameStart;
    if (InServiceMode) {
        tx[1] = Code::LeaveService;
        tx[2] = 0;
        tx[3] = FrameEnd;
        return 4;
    }
    tx[1] = Code::EnterService;
    tx[2] = 2;
    tx[3] = familyHigh();
    tx[4] = familyLow();
    tx[5] = FrameEnd;
    return 6;
}

void ServiceMode::BtnServiceModeClick() {
    w_.page.setEnabled(false);
    engine_.setStatus(PleaseWaitText);
    engine_.sendBuiltFrame(buildServiceRequest());
}

// Payload offsets 0 and 1 are frame positions 3 and 4, the same places where buildServiceRequest
// puts the family bytes. It reads the receive buffer, so it must run before clearRxBuffer, which
// the handlers call near their end.
bool ServiceMode::familyMatches() const {
    return engine_.RxBuffer.payload(0) == familyHigh() &&
           engine_.RxBuffer.payload(1) == familyLow();
}

void ServiceMode::onEnterReply() {
    engine_.AcceptReply();
    engine_.setStatus(InServiceModeText);
    // Judged once, while the reply is still in the buffer.
    const bool matches = familyMatches();
    // Only a printer of the expected family switches the mode on. A foreign one leaves flag,
    // caption and buttons untouched, and the transfer ends as failed.
    if (matches) {
        w_.BtnServiceMode.setCaption(LeaveCaption);
        InServiceMode = true;
        apply(w_, &ButtonRow::entered);
    } else {
        engine_.dialogs().messageBox(ErrorCaption, ForeignDeviceText);
    }
    engine_.setProgress(0);
    engine_.clearRxBuffer();
    engine_.endTransfer(matches ? TransferOutcome::Succeeded : TransferOutcome::Failed);
}

void ServiceMode::onLeaveReply() {
    engine_.AcceptReply();
    engine_.setStatus(NotInServiceModeText);
    w_.BtnServiceMode.setCaption(EnterCaption);
    InServiceMode = false;
    // This column turns off every button in the table except BtnLogoOpen, which it keeps.
    apply(w_, &ButtonRow::left);
    engine_.setProgress(0);
    engine_.clearRxBuffer();
    engine_.endTransfer(TransferOutcome::Succeeded);
}

// The mode, the caption and the record buttons do not change on this refusal; the family bytes it
// carries only choose which text the user sees.
void ServiceMode::onTryAgainRefusal() {
    engine_.AcceptReply();
    engine_.dialogs().messageBox(
        ErrorCaption, familyMatches() ? QStringLiteral("Pokusajte ponovo!!!") : ForeignDeviceText);
    engine_.setProgress(0);
    engine_.clearRxBuffer();
}

void ServiceMode::onAmountPendingRefusal() {
    engine_.AcceptReply();
    if (familyMatches()) {
        engine_.dialogs().messageBox(
            ErrorCaption, QStringLiteral("Postoji neki iznos. Molimo uradite dnevni izvestaj"));
        engine_.setStatus(NotInServiceModeText);
        engine_.setStatus(InServiceModeText);
        w_.BtnServiceMode.setCaption(LeaveCaption);
        // Despite the refusal's code the printer counts as being in service mode from here on: the
        // next click builds the leave request and barriers become possible. The restricted column
        // differs from a full entry in turning the company and btnTGRead reads off and in keeping
        // the report and ticket buttons as they are.
        InServiceMode = true;
        apply(w_, &ButtonRow::restricted);
    } else {
        engine_.dialogs().messageBox(ErrorCaption, ForeignDeviceText);
    }
    engine_.setProgress(0);
    engine_.clearRxBuffer();
}

void ServiceMode::FormCloseQuery() {
    SerialPort& port = engine_.port();
    if (!port.isOpen()) {
        return;
    }
    leaveUnanswered();
    port.close();
}

// Lets callers close the port without waiting for the printer. The early return is essential: with
// InServiceMode false, buildServiceRequest would build the enter request instead. The flag stays
// set afterwards, and clearing it is left to the caller.
void ServiceMode::leaveUnanswered() {
    if (!InServiceMode) {
        return;
    }
    try {
        // The leave request goes out at once, without a barrier: nothing waits for its answer.
        engine_.setStatus(PleaseWaitText);
        engine_.sendUnanswered(buildServiceRequest());
    } catch (const std::exception&) {
        // The port closes whatever it said; closing is never refused.
    }
}

}  // namespace tarvik
