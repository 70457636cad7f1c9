// Fiscal memory entries read one at a time by number (daily reports, sold tickets). Asked
// for a number it does not hold, the device answers with the next entry it does hold; past
// the last one it answers with the number 0xFFFF and zeros, which lies after any range the
// tool can ask for and so ends its read.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/record.h"

namespace tarvik::sim {

class NumberedLogRecord : public Record {
  public:
    static constexpr std::uint16_t kPastTheEnd = 0xFFFF;

    // Entries are reply payloads of payload_size bytes, their number in the first two.
    NumberedLogRecord(std::uint8_t code, std::string key, std::size_t payload_size);

    void put(Bytes payload);

    std::string_view key() const override { return key_; }
    bool answers(std::uint8_t code) const override { return code == code_; }
    Reply handle(const Request& request) override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override {
        return std::make_unique<NumberedLogRecord>(*this);
    }

  private:
    std::uint8_t code_;
    std::string key_;
    std::size_t payload_size_;
    std::map<std::uint16_t, Bytes> entries_;
};

}  // namespace tarvik::sim
