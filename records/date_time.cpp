#include "records/date_time.h"

#include <algorithm>
#include <tuple>

#include "link/encodings.h"
#include "link/messages.h"
#include "records/held_dates.h"
#include "records/transfer_texts.h"
#include "records/verified_write.h"

namespace tarvik {

namespace {

constexpr int ReadFrameLength = 4;
constexpr int WriteFrameLength = 11;
// The clock and the floor: payload offsets 0 to 11.
constexpr int ReplyBytes = 12;

// A moment of the computer's clock as the wall-clock moment without zone the printer keeps.
QDateTime wallClock(const QDateTime& moment) {
    return QDateTime(moment.date(), moment.time(), Qt::UTC);
}

}  // namespace

DateTimeRecord::DateTimeRecord(RecordContext& context) : c_(context) {
    c_.w.BtnReadDateTime.onClick = [this] { BtnReadDateTimeClick(); };
    c_.w.BtnWriteDateTime.onClick = [this] { BtnWriteDateTimeClick(); };
    const auto ended = [this](TransferOutcome) { verifying_ = false; };
    c_.engine.setReplyHandler(
        Code::ReadClock, [this](uint8_t) { onReadReply(); }, ended);
    c_.engine.setReplyHandler(
        Code::WriteClock, [this](uint8_t) { onWriteReply(); }, ended);
}

void DateTimeRecord::BtnReadDateTimeClick() {
    if (!c_.service.InServiceMode) {
        ServiceMode::reportNotInServiceMode(c_.dialogs);
        return;
    }
    verifying_ = false;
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
        verifying_ = false;
        e.setProgress(0);
        e.clearRxBuffer();
        e.setStatus(QString());
        c_.dialogs.messageBox(ErrorCaption, IncompleteReplyText);
        e.endTransfer(TransferOutcome::Failed);
        return;
    }
    if (verifying_) {
        // Wall-clock moments, compared free of any time zone.
        const QDateTime held(DecodeBcdDate(rx.payload(4), rx.payload(5), rx.payload(6)),
                             DecodeBcdTime(rx.payload(2), rx.payload(1), rx.payload(0)), Qt::UTC);
        e.setProgress(0);
        e.clearRxBuffer();
        verify(held);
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
    if (!later || !isHeldDate(date)) {
        c_.dialogs.messageBox(ErrorCaption, later ? DateNotHeldText : BadDataText);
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
    tx[9] = static_cast<uint8_t>(date.year() - 2000);
    verifying_ = false;
    times_ = WriteTimes{};
    times_.asked = QDateTime(date, QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
    times_.sent = c_.now();
    e.SendCommand(Code::WriteClock, WriteFrameLength);
    e.setProgress(0);
}

// The acknowledgement names nothing: the clock is read back.
void DateTimeRecord::onWriteReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    e.setProgress(0);
    e.clearRxBuffer();
    times_.acked = c_.now();
    verifying_ = true;
    e.setStatus(VerifyingText);
    e.clearTxFrame();
    times_.readSent = c_.now();
    e.SendCommand(Code::ReadClock, ReadFrameLength);
}

// Success only when the printer's clock shows the moment set, run on since; the pickers keep
// what the user asked for, so the next write repeats it.
void DateTimeRecord::verify(const QDateTime& held) {
    verifying_ = false;
    times_.answered = c_.now();
    times_.held = held;
    // The printer set its clock when it took the write (after its first send, by its ack) and
    // read it when it took the read-back (after its send, by its answer), however late the
    // answer: the clock has run on by at least the time from the ack to the read-back's send
    // and at most the time from the write's first send to the read-back's answer.
    const qint64 least = std::max<qint64>(0, times_.acked.msecsTo(times_.readSent));
    const qint64 most = std::max(least, times_.sent.msecsTo(times_.answered));
    const qint64 tolerance = qint64{ClockToleranceSeconds} * 1000;
    const qint64 ahead = held.isValid() ? times_.asked.msecsTo(held) : least - tolerance - 1;
    const bool runsOn = ahead >= least - tolerance && ahead <= most + tolerance;
    endVerifiedWrite(c_, runsOn ? QString()
                                : QStringLiteral("Sat kase nije podesen: kasa pokazuje %1 %2.")
                                      .arg(c_.regional.shortDate(held.date()),
                                           c_.regional.longTime(held.time())));
}

// The write set the moment asked when the printer took it, between its first send and its ack;
// the read-back showed the clock (to the second it shows, not below) as it stood when the
// printer took that request, between its send and its answer. Where the two disagree the
// read-back, what the printer's clock showed, counts.
DateTimeRecord::Offset DateTimeRecord::offsetAfter(const WriteTimes& write) {
    constexpr qint64 ShownSecondMs = 999;
    const Offset shown{wallClock(write.answered).msecsTo(write.held),
                       wallClock(write.readSent).msecsTo(write.held) + ShownSecondMs};
    const Offset set{wallClock(write.acked).msecsTo(write.asked),
                     wallClock(write.sent).msecsTo(write.asked)};
    const Offset both{std::max(shown.leastMs, set.leastMs), std::min(shown.mostMs, set.mostMs)};
    return both.leastMs <= both.mostMs ? both : shown;
}

}  // namespace tarvik
