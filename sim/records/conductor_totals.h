// The sales totals of each conductor in the current period (0x91). Number 9, the
// administrator, holds the totals of the whole period. Clearing a conductor's totals on the
// device makes it send the unsolicited reply 0x96 with the conductor's number.
#pragma once

#include <array>
#include <cstdint>

#include "sim/record.h"

namespace tarvik::sim {

class ConductorTotalsRecord : public Record {
  public:
    static constexpr unsigned kCount = 9;
    static constexpr std::size_t kPayloadSize = 8;  // number, quantity (16 bits), amount

    ConductorTotalsRecord();

    void set(unsigned number, std::uint16_t quantity, std::uint32_t amount_hundredths);
    // Zeroes the totals (of a known conductor) and returns the 0x96 frame that reports it.
    Bytes clear(std::uint8_t number);

    std::string_view key() const override { return "totals"; }
    bool answers(std::uint8_t code) const override { return code == 0x91; }
    Reply handle(const Request& request) override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<ConductorTotalsRecord>(*this);
    }

  private:
    std::array<Bytes, kCount> totals_;
};

}  // namespace tarvik::sim
