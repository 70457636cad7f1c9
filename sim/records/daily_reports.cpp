/*
 * Encodes a daily report into a fixed payload and hands it to the numbered log it derives from.
 */
#include "sim/records/daily_reports.h"

namespace tarvik::sim {

DailyReportsRecord::DailyReportsRecord() : NumberedLogRecord(0xA1, "report", kPayloadSize) {}

void DailyReportsRecord::add(const DailyReport& report) {
    // Zero filling matters for byte 7, which no write below touches.
    Bytes p(kPayloadSize, 0);
    writeLe16(p, 0, report.number);
    writeStamp(p, 2, report.closed_at);
    writeLe16(p, 8, report.tickets);
    writeLe32(p, 10, report.tickets_total);
    writeAmount(p, 14, report.amount);
    put(std::move(p));
}

}  // namespace tarvik::sim
