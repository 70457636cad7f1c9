// The state of the daily report the device is keeping now (0xC1).
#pragma once

#include <cstdint>

#include "sim/encoding.h"
#include "sim/record.h"

namespace tarvik::sim {

struct CurrentState {
    std::uint16_t report = 0;  // number of the current daily report
    std::uint16_t period_tickets = 0;
    std::uint32_t tickets_total = 0;  // since the beginning
    std::uint16_t last_ticket = 0;
    Stamp articles_reset;  // last reset of the article counters
    Stamp turnover_reset;  // last reset of the turnover
};

class CurrentStateRecord : public Record {
  public:
    static constexpr std::size_t kPayloadSize = 21;

    CurrentStateRecord();
    void set(const CurrentState& state);
    const Bytes& bytes() const { return payload_; }

    std::string_view key() const override { return "current"; }
    bool answers(std::uint8_t code) const override { return code == 0xC1; }
    Reply handle(const Request& request) override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<CurrentStateRecord>(*this);
    }

  private:
    Bytes payload_;
};

}  // namespace tarvik::sim
