/*
 * Walks a numbered range of records in the printer, one request per record, and applies the walk
 * to the daily reports. A click empties the kept records and the grid, checks the range typed and
 * sends the first request; from then on each accepted reply fills its row and sends the next
 * request itself. The range start_ to end_ decides which replies count. DailyReports supplies the
 * walk with its code, controls, messages and row filler, and keeps each report as a record beside
 * the grid's texts.
 */
#include "records/daily_reports.h"

#include "files/report_csv.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/stamp_block.h"
#include "records/transfer_texts.h"

namespace tarvik {

ReadoutWalk::ReadoutWalk(RecordContext& context, Setup setup) : c_(context), s_(std::move(setup)) {
    c_.engine.setReplyHandler(
        s_.code, [this](uint8_t) { onReply(); },
        [this](TransferOutcome) {
            // A walk that ended early says how far it came; its file stays closed.
            if (end_ >= start_) {
                c_.engine.setStatus(readCountText(rowsRead_, end_ - start_ + 1));
            }
        });
}

void ReadoutWalk::start() {
    TransactionEngine& e = c_.engine;
    // Clears all 3000 rows, as an earlier walk may have covered a longer range than the next one.
    s_.grid.clearRows(1, LastNumber);
    // No range until this one passes its checks: a late reply of an earlier read must not
    // fill the emptied grid.
    start_ = 1;
    // With start_ at 1 this range is empty: in onReply a number of 1 or more lies above end_, and
    // 0 lies below start_.
    end_ = 0;
    endedOutsideAt_ = 0;
    if (!c_.service.InServiceMode) {
        return;
    }
    e.setStatus(PleaseWaitText);
    e.setProgress(0);
    e.clearTxFrame();

    const auto first = StrToInt(s_.from.text());
    const auto last = StrToInt(s_.to.text());
    // The order matters: the later checks dereference first and last, which hold values only once
    // the first check has passed.
    const QString* failed = nullptr;
    if (!first || !last) {
        failed = &s_.texts.notANumber;
    } else if (*first < 1) {
        failed = &s_.texts.startBelowOne;
    } else if (*last > LastNumber) {
        failed = &s_.texts.endAboveLast;
    } else if (*last < *first) {
        failed = &s_.texts.endBelowStart;
    }
    if (failed != nullptr) {
        c_.dialogs.messageBox(ErrorCaption, *failed);
        return;
    }
    start_ = static_cast<int>(*first);
    end_ = static_cast<int>(*last);
    rowsRead_ = 0;
    sendRequest(start_);
    e.setProgress(0);
}

void ReadoutWalk::sendRequest(int number) {
    TransactionEngine& e = c_.engine;
    e.clearTxFrame();
    // Low byte first: 3000 is 0x0BB8 and goes out as B8, then 0B.
    e.TxFrame[3] = static_cast<uint8_t>(number & 0xFF);
    e.TxFrame[4] = static_cast<uint8_t>((number >> 8) & 0xFF);
    e.SendCommand(s_.code, RequestLength,
                  answeredByRecordFrom(s_.code, static_cast<uint16_t>(number)));
}

void ReadoutWalk::onReply() {
    TransactionEngine& e = c_.engine;
    e.AcceptReply();
    e.setProgress(0);
    // Taken before the receive buffer is cleared, since the number and the row's fields are read
    // from it afterwards.
    const ReceiveBuffer reply = replyPayload(e.RxBuffer);
    e.clearRxBuffer();
    const int n = bytes2int(reply, 3);
    // A record after the range ends the read; so does one before it, which has no row (and
    // asking again from there could go round for ever).
    if (n > end_ || n < start_) {
        endedOutsideAt_ = n;
        e.setStatus(readCountText(rowsRead_, end_ - start_ + 1));
        e.endTransfer(TransferOutcome::Failed);
        return;
    }
    s_.fillRow(reply, n - start_ + 1);
    ++rowsRead_;
    // Goes on from the number received: in a range 5 to 10, a 7 answering the request for 5 fills
    // row 3 and asks for 8, so rowsRead_ counts 1, not 3.
    if (n + 1 <= end_) {
        e.setStatus(PleaseWaitText);
        e.setProgress(1);
        sendRequest(n + 1);
        return;
    }
    // Reached only when the reply is number end_ itself; skipped numbers before it do not keep the
    // save closed.
    s_.save.setEnabled(true);
    e.setProgress(0);
    e.setStatus(ReadDoneText);
    e.endTransfer(TransferOutcome::Succeeded);
}

DailyReports::DailyReports(RecordContext& context)
    : c_(context),
      walk_(context, {Code::ReadDailyReport,
                      context.w.sgDnevni,
                      context.w.BNum,
                      context.w.BNumDo,
                      context.w.BtnBFSave,
                      {QStringLiteral("Losa vrednost za broj dnevnog izvestaja!"),
                       QStringLiteral("Pocetni dnevni izvestaj ne moze biti manji od 1!"),
                       QStringLiteral("Krajnji dnevni izvestaj ne moze biti veci od 3000!"),
                       QStringLiteral("Krajnji dnevni izvestaj ne moze biti manji od pocetnog!")},
                      [this](const ReceiveBuffer& reply, int row) { fillRow(reply, row); }}) {
    c_.w.BtnBlockGet.onClick = [this] { BtnBlockGetClick(); };
    c_.w.BtnBFSave.onClick = [this] { BtnBFSaveClick(); };
}

void DailyReports::BtnBlockGetClick() {
    // Emptied even when the walk then refuses the range, so old reports never stand beside an
    // emptied grid.
    records_.clear();
    walk_.start();
}

// Report number, stamp, tickets of the period, tickets in all, amount.
void DailyReports::fillRow(const ReceiveBuffer& reply, int row) {
    // Stored before the grid is looked at, so a walk without visible cells still yields its
    // records. The + 3 skips the bytes ahead of the payload.
    const DailyReportRecord& r = records_.emplace_back(DailyReportRecord{
        bytes2int(reply, 0 + 3), rawStampAt(reply, 2), bytes2int(reply, 8 + 3),
        bytes2long(reply, 10 + 3), static_cast<int64_t>(bytes2ttl(reply, 14 + 3))});
    Grid& g = c_.w.sgDnevni;
    // A grid nobody sees (a harvest's) is spared the texts.
    if (!g.keepsCells()) {
        return;
    }
    const StampTexts stamp = DecodeStampBlock(reply, 2, c_.regional);
    g.setCell(0, row, QString::number(r.number));
    g.setCell(1, row, stamp.date);
    g.setCell(2, row, stamp.time);
    g.setCell(3, row, QString::number(r.tickets));
    g.setCell(4, row, QString::number(r.ticketsInAll));
    g.setCell(5, row, AmountText(static_cast<uint64_t>(r.amount), c_.regional.decimalSeparator()));
}

void DailyReports::BtnBFSaveClick() {
    saveReportFile(c_.dialogs, dailyReportsFileName(c_.w.BNum.text()),
                   readoutGridCsv(c_.w.sgDnevni, reportFieldSeparator(c_.regional)));
}

}  // namespace tarvik
