// The twenty company lines printed above or below each ticket (0x30 read, 0x35 write).
#pragma once

#include <array>

#include "sim/record.h"

namespace tarvik::sim {

class CompanyLinesRecord : public Record {
  public:
    static constexpr unsigned kLines = 20;
    static constexpr std::size_t kTextSize = 33;
    // Text, centred, bold, footer, two spare bytes: the line record after its number.
    static constexpr std::size_t kLineSize = kTextSize + 5;

    CompanyLinesRecord();

    void setLine(unsigned number, ByteView text, bool centred, bool bold, bool footer);
    const Bytes& line(unsigned number) const { return lines_.at(number - 1); }

    std::string_view key() const override { return "company"; }
    bool answers(std::uint8_t code) const override;
    Reply handle(const Request& request) override;
    bool blockedWhilePending(std::uint8_t code) const override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<CompanyLinesRecord>(*this);
    }

  private:
    std::array<Bytes, kLines> lines_;
};

}  // namespace tarvik::sim
