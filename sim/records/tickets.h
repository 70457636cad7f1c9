// The sold tickets in fiscal memory (0xB1, one ticket by number).
#pragma once

#include <cstdint>

#include "sim/encoding.h"
#include "sim/records/numbered_log.h"

namespace tarvik::sim {

struct SoldTicket {
    std::uint16_t number = 0;
    Stamp sold_at;
    std::uint16_t report = 0;  // the daily report the ticket belongs to
    std::uint16_t article = 0;
    std::uint16_t ordinal = 0;        // the ticket's place within its daily report
    std::uint32_t tickets_total = 0;  // tickets sold in all, this one included
    std::uint16_t discount = 0;       // hundredths of a percent
    std::uint8_t conductor = 0;
};

class TicketsRecord : public NumberedLogRecord {
  public:
    static constexpr std::size_t kPayloadSize = 21;

    TicketsRecord();
    void add(const SoldTicket& ticket);

    std::unique_ptr<Record> clone() const override {
        return std::make_unique<TicketsRecord>(*this);
    }
};

}  // namespace tarvik::sim
