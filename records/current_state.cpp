/*
 * Shows the running daily report and one conductor's totals, both read from the device, and saves
 * those totals to a file. A state read takes two exchanges: the first reply fills the window and
 * parks its figures in `reading_`, then asks for the administrator's totals, whose amount
 * completes the snapshot. A conductor's totals use that same second exchange, so both kinds of
 * read end in one reply handler, which `StateTotalsPending` steers. The flag therefore has to be
 * set before the chained request goes out and dropped once its reply is handled.
 */
#include "records/current_state.h"

#include "files/report_csv.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/stamp_block.h"
#include "window/platform_error.h"

namespace tarvik {

namespace {

const QString BadConductorText = QStringLiteral("Los broj konduktera");
const QString ClearedText = QStringLiteral("Podaci uspesno nulirani");

// The totals request is one byte longer because it carries the conductor number as its payload;
// the state request has none.
constexpr int StateRequestLength = 4;
constexpr int TotalsRequestLength = 5;

}  // namespace

CurrentState::CurrentState(RecordContext& context) : c_(context) {
    c_.w.BtnGetCurent.onClick = [this] { BtnGetCurentClick(); };
    c_.w.BtnReadOp.onClick = [this] { BtnReadOpClick(); };
    c_.w.BtnClearOp.onClick = [this] { BtnClearOpClick(); };
    // A state read that ends early leaves no totals request pending.
    const auto ended = [this](TransferOutcome) { StateTotalsPending = false; };
    c_.engine.setReplyHandler(
        Code::ReadCurrentState, [this](uint8_t) { onStateReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::ReadConductorTotals, [this](uint8_t) { onTotalsReply(); }, ended);
    c_.engine.setReplyHandler(Code::TotalsCleared, [this](uint8_t) { onTotalsClearedReply(); });
}

void CurrentState::BtnGetCurentClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    TransactionEngine& e = c_.engine;
    // Flag and snapshot are dropped before the request goes out, so a read that fails leaves an
    // empty snapshot, not the figures of an earlier one.
    StateTotalsPending = false;
    snapshot_.reset();
    e.setStatus(PleaseWaitText);
    e.setProgress(1);
    try {
        e.clearTxFrame();
        e.SendCommand(Code::ReadCurrentState, StateRequestLength);
    } catch (const PlatformError&) {
        c_.dialogs.messageBox(ErrorCaption, BadDataText);
    }
    e.setProgress(0);
    c_.w.btnTGWrite.setEnabled(false);
}

void CurrentState::sendTotalsRequest(int number) {
    TransactionEngine& e = c_.engine;
    e.clearTxFrame();
    // The payload starts at index 3; the number has to fit this one byte, which the callers ensure
    // by passing 1 to 9.
    e.TxFrame[3] = static_cast<uint8_t>(number);
    e.SendCommand(Code::ReadConductorTotals, TotalsRequestLength,
                  answeredByRecord(Code::ReadConductorTotals, static_cast<uint16_t>(number), 1));
}

void CurrentState::onStateReply() {
    TransactionEngine& e = c_.engine;
    MainWindowState& w = c_.w;
    e.AcceptReply();
    e.setProgress(0);
    e.setStatus(ReadDoneText);
    const ReceiveBuffer reply = replyPayload(e.RxBuffer);
    // `bytes2int` and `bytes2long` count from the start of the buffer, hence the + 3 over its
    // three header bytes, while the stamp helpers take plain payload offsets: the last ticket's
    // two bytes at 8 are followed by the first stamp at 10. The closing 0 holds the place of the
    // grand total until `onTotalsReply` fills it in.
    reading_ = {bytes2int(reply, 0 + 3),
                bytes2int(reply, 2 + 3),
                bytes2long(reply, 4 + 3),
                bytes2int(reply, 8 + 3),
                rawStampAt(reply, 10),
                rawStampAt(reply, 16),
                0};
    w.CB.setText(QString::number(reading_.report));
    w.CT.setText(QString::number(reading_.ticketsInPeriod));
    w.CTL.setText(QString::number(reading_.ticketsInAll));
    w.CTEJ.setText(QString::number(reading_.lastTicket));
    const StampTexts articles = DecodeStampBlock(reply, 10, c_.regional);
    w.CTA.setText(articles.time);
    w.CDA.setText(articles.date);
    const StampTexts turnover = DecodeStampBlock(reply, 16, c_.regional);
    w.CTT.setText(turnover.time);
    w.CDT.setText(turnover.date);
    e.clearRxBuffer();
    // The administrator's totals follow at once; their amount is the state's grand total.
    StateTotalsPending = true;
    // The transfer is not ended here, since the read is complete only with the totals reply.
    e.setProgress(1);
    sendTotalsRequest(AdministratorNumber);
}

void CurrentState::BtnReadOpClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    TransactionEngine& e = c_.engine;
    // Emptied before the number is checked, so a refused number also leaves `totals()` without a
    // value.
    totals_.reset();
    e.setStatus(PleaseWaitText);
    e.setProgress(1);
    // Only the device's conductors 1 to 9 can be asked for; any other number would reach the
    // device as its low eight bits and show some other conductor's totals.
    const auto number = StrToInt(c_.w.ONum.text());
    // The empty case is tested first because the comparisons after it dereference `number`.
    if (!number || *number < 1 || *number > AdministratorNumber) {
        c_.dialogs.messageBox(ErrorCaption, BadConductorText);
    } else {
        try {
            sendTotalsRequest(static_cast<int>(*number));
        } catch (const PlatformError&) {
            c_.dialogs.messageBox(ErrorCaption, BadConductorText);
        }
    }
    e.setProgress(0);
    c_.w.btnTGWrite.setEnabled(false);
}

void CurrentState::onTotalsReply() {
    TransactionEngine& e = c_.engine;
    MainWindowState& w = c_.w;
    e.AcceptReply();
    e.setProgress(0);
    e.setStatus(ReadDoneText);
    const ReceiveBuffer reply = replyPayload(e.RxBuffer);
    // One byte of conductor number, two bytes of quantity from offset 1, then the amount from
    // offset 3.
    const ConductorTotals totals{reply.payload(0), bytes2int(reply, 1 + 3),
                                 static_cast<int64_t>(bytes2ttl(reply, 3 + 3))};
    const QString amount =
        AmountText(static_cast<uint64_t>(totals.amount), c_.regional.decimalSeparator());
    // In a state read only the amount is used and the conductor fields stay as they are.
    // `snapshot_` is assigned here alone, after the grand total is in, so a caller cannot see a
    // half-read state.
    if (StateTotalsPending) {
        StateTotalsPending = false;
        reading_.grandTotal = totals.amount;
        snapshot_ = reading_;
        w.CTTL.setText(amount);
    } else {
        totals_ = totals;
        w.ONum.setText(QString::number(totals.conductor));
        w.OQTY.setText(QString::number(totals.quantity));
        w.OTTL.setText(amount);
    }
    e.clearRxBuffer();
    w.BtnClearOp.setEnabled(true);
    e.endTransfer(TransferOutcome::Succeeded);
}

void CurrentState::onTotalsClearedReply() {
    TransactionEngine& e = c_.engine;
    MainWindowState& w = c_.w;
    e.AcceptReply();
    e.setProgress(0);
    const ReceiveBuffer reply = replyPayload(e.RxBuffer);
    // Only the window changes: `totals_` keeps what the last totals read brought.
    w.ONum.setText(QString::number(reply.payload(0)));
    w.OQTY.setText(QStringLiteral("0"));
    w.OTTL.setText(QStringLiteral("0"));
    e.clearRxBuffer();
    e.setStatus(ClearedText);
}

void CurrentState::BtnClearOpClick() {
    const MainWindowState& w = c_.w;
    // The file name and contents come from the texts shown in the window, not from `totals_`; no
    // request goes to the device.
    saveReportFile(c_.dialogs, conductorTotalsFileName(w.ONum.text()),
                   conductorTotalsCsv(w.ONum.text(), w.OQTY.text(), w.OTTL.text(),
                                      reportFieldSeparator(c_.regional)));
}

}  // namespace tarvik
