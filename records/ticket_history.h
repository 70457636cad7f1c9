#pragma once

#include <vector>

#include "records/daily_reports.h"
#include "records/readout_records.h"
#include "records/record_context.h"

namespace tarvik {

// The sold tickets (code 0xB1) read into `sgKarte` and saved to their file; the walk is that of
// the daily reports.
class TicketHistory {
  public:
    explicit TicketHistory(RecordContext& context);

    void BtnTicketGetClick();
    void BtnTFSaveClick();

    int TicketRangeStart() const { return walk_.rangeStart(); }
    int TicketRangeEnd() const { return walk_.rangeEnd(); }
    const ReadoutWalk& walk() const { return walk_; }
    // The tickets of the last walk as read, in the order read (rising numbers).
    const std::vector<TicketRecord>& records() const { return records_; }
    // Lets go of the records read, once they have been taken elsewhere.
    void releaseRecords() { std::vector<TicketRecord>().swap(records_); }

  private:
    void fillRow(const ReceiveBuffer& reply, int row);

    RecordContext& c_;
    ReadoutWalk walk_;
    std::vector<TicketRecord> records_;
};

}  // namespace tarvik
