// The tax-rate record (0x70 read, 0x75 write): nine rates, a date and time, a print flag, a
// short text and a second flag, 46 bytes kept exactly as written.
#pragma once

#include <cstdint>

#include "sim/record.h"

namespace tarvik::sim {

class TaxRatesRecord : public Record {
  public:
    static constexpr std::size_t kSize = 46;
    static constexpr unsigned kRates = 9;
    static constexpr std::uint16_t kEmptyRate = 0xFFFF;

    TaxRatesRecord();

    // Rate i (0 to 8) in hundredths of a percent, or kEmptyRate.
    void setRate(unsigned index, std::uint16_t hundredths);
    void setDate(unsigned day, unsigned month, unsigned year, unsigned hour, unsigned minute);
    void setFlags(bool print, bool second);
    void setText(ByteView text);
    const Bytes& bytes() const { return record_; }

    std::string_view key() const override { return "tax"; }
    bool answers(std::uint8_t code) const override;
    Reply handle(const Request& request) override;
    bool blockedWhilePending(std::uint8_t code) const override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<TaxRatesRecord>(*this);
    }

  private:
    Bytes record_;
};

}  // namespace tarvik::sim
