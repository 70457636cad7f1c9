// The daily reports in fiscal memory (0xA1, one report by number).
#pragma once

#include <cstdint>

#include "sim/encoding.h"
#include "sim/records/numbered_log.h"

namespace tarvik::sim {

struct DailyReport {
    std::uint16_t number = 0;
    Stamp closed_at;
    std::uint16_t tickets = 0;        // tickets sold in the report's period
    std::uint32_t tickets_total = 0;  // tickets sold in all, up to this report
    std::uint32_t amount = 0;         // hundredths
};

class DailyReportsRecord : public NumberedLogRecord {
  public:
    static constexpr std::size_t kPayloadSize = 19;

    DailyReportsRecord();
    void add(const DailyReport& report);

    std::unique_ptr<Record> clone() const override {
        return std::make_unique<DailyReportsRecord>(*this);
    }
};

}  // namespace tarvik::sim
