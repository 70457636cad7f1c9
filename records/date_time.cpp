#include "records/date_time.h"

#include <tuple>

#include "link/encodings.h"
#include "link/messages.h"

namespace tarvik {

namespace {

constexpr int ReadFrameLength = 4;
constexpr int WriteFrameLength = 11;
// The clock and the floor: payload offsets 0 to 11.
constexpr int ReplyBytes = 12;

}  // namespace

DateTimeRecord::DateTimeRecord(RecordContext& context) : c_(context) {
    c_.w.BtnReadDateTime.onClick = [this] { BtnReadDateTimeClick(); };
    c_.w.BtnWriteDateTime.onClick = [this] { BtnWriteDateTimeClick(); };
    c_.engine.setReplyHandler(Code::ReadClock, [this](uint8_t) { onReadReply(); });
    c_.engine.setReplyHandler(Code::WriteClock, [this](uint8_t) { onWriteReply(); });
}

void DateTimeRecord::BtnReadDateTimeClick() {
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    c_.engine.clearTxFrame();
    c_.engine.setStatus(PleaseWaitText);
    c_.engine.SendCommand(Code::ReadClock, ReadFrameLength);
}

void DateTimeRecord::onReadReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    const ReceiveBuffer& rx = e.RxBuffer;
    // A reply too short to carry the floor must not lower it: it changes nothing.
    if (rx[3] < ReplyBytes) {
        e.setProgress(0);
        e.clearRxBuffer();
        e.setStatus(QString());
        c_.dialogs.messageBox(ErrorCaption, IncompleteReplyText);
        e.endTransfer(TransferOutcome::Failed);
        return;
    }
    // The clock may be set in either service mode, once it has been read there.
    if (c_.service.InServiceMode && c_.w.BtnReadDateTime.enabled()) {
        c_.w.BtnWriteDateTime.setEnabled(true);
    }
    // The clock's fields are BCD and are clamped by the decoders.
    c_.w.dtpSetDate.setDate(DecodeBcdDate(rx.payload(4), rx.payload(5), rx.payload(6)));
    c_.w.dtpSetTime.setTime(DecodeBcdTime(rx.payload(2), rx.payload(1), rx.payload(0)));
    // The floor's fields are plain numbers.
    QDate floorDate(2000 + rx.payload(9), rx.payload(8), rx.payload(7));
    if (!floorDate.isValid()) {
        floorDate = QDate(2004, 1, 1);
    }
    QTime floorTime(rx.payload(10), rx.payload(11), 0);
    if (!floorTime.isValid()) {
        floorTime = QTime(0, 0);
    }
    ClockFloor = {floorDate, floorTime};
    e.setProgress(0);
    e.setStatus(ReadDoneText);
    e.clearRxBuffer();
    e.endTransfer(TransferOutcome::Succeeded);
}

void DateTimeRecord::BtnWriteDateTimeClick() {
    if (!c_.service.InServiceMode) {
        return;
    }
    const QDate date = c_.w.dtpSetDate.date();
    const QTime time = c_.w.dtpSetTime.time();
    // Compared as calendar date and wall-clock time, free of any time zone.
    const bool later = date.isValid() && time.isValid() &&
                       std::tie(date, time) > std::tie(ClockFloor.date, ClockFloor.time);
    if (!later) {
        c_.dialogs.messageBox(ErrorCaption, BadDataText);
        c_.engine.endTransfer(TransferOutcome::Failed);
        return;
    }
    TransactionEngine& e = c_.engine;
    e.setStatus(WritingText);
    e.clearTxFrame();
    auto& tx = e.TxFrame;
    // Plain numbers here, although the reply carries the same fields as BCD.
    tx[3] = static_cast<uint8_t>(time.second());
    tx[4] = static_cast<uint8_t>(time.minute());
    tx[5] = static_cast<uint8_t>(time.hour());
    tx[6] = 0;
    tx[7] = static_cast<uint8_t>(date.day());
    tx[8] = static_cast<uint8_t>(date.month());
    tx[9] = static_cast<uint8_t>((date.year() - 2000) & 0xFF);
    e.SendCommand(Code::WriteClock, WriteFrameLength);
    e.setProgress(0);
}

void DateTimeRecord::onWriteReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    e.setProgress(0);
    e.setStatus(WriteDoneText);
    e.clearRxBuffer();
    e.endTransfer(TransferOutcome::Succeeded);
}

}  // namespace tarvik
