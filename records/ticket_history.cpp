#include "records/ticket_history.h"

#include "files/report_csv.h"
#include "link/encodings.h"
#include "records/stamp_block.h"

namespace tarvik {

// The walk and both buttons hold callbacks that capture this, so the object must stay at the same
// address for as long as they can fire.
TicketHistory::TicketHistory(RecordContext& context)
    : c_(context),
      walk_(context, {Code::ReadTicket,
                      context.w.sgKarte,
                      context.w.TNum,
                      context.w.TNumDo,
                      context.w.BtnTFSave,
                      {QStringLiteral("Losa vrednost za broj karte!"),
                       QStringLiteral("Pocetni broj karte ne moze biti manji od 1!"),
                       QStringLiteral("Krajnji broj karte ne moze biti veci od 3000!"),
                       QStringLiteral("Krajnji broj karte ne moze biti manji od pocetnog!")},
                      [this](const ReceiveBuffer& reply, int row) { fillRow(reply, row); }}) {
    c_.w.BtnTicketGet.onClick = [this] { BtnTicketGetClick(); };
    c_.w.BtnTFSave.onClick = [this] { BtnTFSaveClick(); };
}

void TicketHistory::BtnTicketGetClick() {
    // fillRow only appends, so the list is emptied first to keep tickets of an earlier walk out of
    // the new one.
    records_.clear();
    walk_.start();
}

// Ticket number, stamp, daily report, article, ordinal, tickets in all, conductor, discount.
void TicketHistory::fillRow(const ReceiveBuffer& reply, int row) {
    const TicketRecord& t = records_.emplace_back(
        TicketRecord{bytes2int(reply, 0 + 3), rawStampAt(reply, 2), bytes2int(reply, 8 + 3),
                     bytes2int(reply, 10 + 3), bytes2int(reply, 12 + 3), bytes2long(reply, 14 + 3),
                     bytes2int(reply, 18 + 3), reply.payload(20)});
    Grid& g = c_.w.sgKarte;
    // A grid nobody sees (a harvest's) is spared the texts.
    if (!g.keepsCells()) {
        return;
    }
    const StampTexts stamp = DecodeStampBlock(reply, 2, c_.regional);
    g.setCell(0, row, QString::number(t.number));
    g.setCell(1, row, stamp.date);
    g.setCell(2, row, stamp.time);
    g.setCell(3, row, QString::number(t.report));
    g.setCell(4, row, QString::number(t.article));
    g.setCell(5, row, QString::number(t.ordinal));
    g.setCell(6, row, QString::number(t.ticketsInAll));
    g.setCell(7, row, QString::number(t.conductor));
    // Hundredths of a percent, in the plain general form: 250 gives 2,5 and 1000 gives 10.
    g.setCell(8, row, FloatToStr(t.discount / 100.0, c_.regional.decimalSeparator()));
}

void TicketHistory::BtnTFSaveClick() {
    saveReportFile(c_.dialogs, ticketHistoryFileName(c_.w.TNum.text()),
                   readoutGridCsv(c_.w.sgKarte, reportFieldSeparator(c_.regional)));
}

}  // namespace tarvik
