// The eight conductors and the administrator (number 9): name and password digits
// (0x90 read, 0x95 write).
#pragma once

#include <array>
#include <string_view>

#include "sim/record.h"

namespace tarvik::sim {

class ConductorsRecord : public Record {
  public:
    static constexpr unsigned kCount = 9;
    static constexpr std::size_t kNameSize = 33;
    // Name, then the password as four bytes of digit pairs (unused digit positions 0xF).
    static constexpr std::size_t kRecordSize = kNameSize + 4;

    ConductorsRecord();

    void set(unsigned number, ByteView name, std::string_view password_digits);
    const Bytes& record(unsigned number) const { return records_.at(number - 1); }

    std::string_view key() const override { return "conductor"; }
    bool answers(std::uint8_t code) const override;
    Reply handle(const Request& request) override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<ConductorsRecord>(*this);
    }

  private:
    std::array<Bytes, kCount> records_;
};

}  // namespace tarvik::sim
