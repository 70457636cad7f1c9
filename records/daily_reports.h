#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/readout_records.h"
#include "records/record_context.h"

namespace tarvik {

// The messages of a walk's range checks, in the order the checks run.
struct RangeCheckTexts {
    QString notANumber;
    QString startBelowOne;
    QString endAboveLast;
    QString endBelowStart;
};

// A read-out of a numbered range, one request per record. The next number asked for is always
// one more than the number in the reply just handled, so records the device skips leave their
// rows empty; record n stands in row n - start + 1. Daily reports and tickets walk alike.
class ReadoutWalk {
  public:
    static constexpr int LastNumber = 3000;
    static constexpr int RequestLength = 6;

    // Fills the cells of one grid row from a reply (fields past the reply's payload read as 0).
    using RowFiller = std::function<void(const ReceiveBuffer& reply, int row)>;

    struct Setup {
        uint8_t code;
        Grid& grid;
        EditLine& from;
        EditLine& to;
        Button& save;
        RangeCheckTexts texts;
        RowFiller fillRow;
    };

    ReadoutWalk(RecordContext& context, Setup setup);

    // The read button: empties the grid, checks the range and asks for its first record.
    void start();
    // The first and the last number of the range being read; 1 and 0 while there is none.
    int rangeStart() const { return start_; }
    int rangeEnd() const { return end_; }
    // The number in the reply that ended the read outside its range (0xFFFF: past the device's
    // last record); 0 while no reply did.
    int endedOutsideAt() const { return endedOutsideAt_; }

  private:
    void onReply();
    void sendRequest(int number);

    RecordContext& c_;
    Setup s_;
    int start_ = 1;
    int end_ = 0;
    // Records of the range read so far.
    int rowsRead_ = 0;
    int endedOutsideAt_ = 0;
};

// The daily reports (code 0xA1) read into `sgDnevni` and saved to their file.
class DailyReports {
  public:
    explicit DailyReports(RecordContext& context);

    void BtnBlockGetClick();
    void BtnBFSaveClick();

    int ReportRangeStart() const { return walk_.rangeStart(); }
    int ReportRangeEnd() const { return walk_.rangeEnd(); }
    const ReadoutWalk& walk() const { return walk_; }
    // The reports of the last walk as read, in the order read (rising numbers).
    const std::vector<DailyReportRecord>& records() const { return records_; }
    // Lets go of the records read, once they have been taken elsewhere.
    void releaseRecords() { std::vector<DailyReportRecord>().swap(records_); }

  private:
    void fillRow(const ReceiveBuffer& reply, int row);

    RecordContext& c_;
    ReadoutWalk walk_;
    std::vector<DailyReportRecord> records_;
};

}  // namespace tarvik
