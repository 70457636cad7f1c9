// The 256 x 128 one-bit logo in sixteen chunks of 256 bytes, and its print flag. Reads:
// 0xE0 + n gives chunk n, 0x55 the flag. Writes are led by the device: it answers chunk n
// with the code of the chunk it wants next (0xD0 + n + 1), the last chunk with 0x50, and
// then takes the flag in a 0x50 request.
#pragma once

#include <array>
#include <cstdint>

#include "sim/record.h"

namespace tarvik::sim {

class LogoRecord : public Record {
  public:
    static constexpr unsigned kChunks = 16;
    static constexpr std::size_t kChunkSize = 256;
    static constexpr std::uint8_t kPrinted = 0xCC;
    static constexpr std::uint8_t kNotPrinted = 0x33;

    LogoRecord();

    // Dot (x, y), 1 = black.
    void setDot(unsigned x, unsigned y, bool black);
    bool dot(unsigned x, unsigned y) const;
    const Bytes& chunk(unsigned n) const { return chunks_.at(n); }
    void setFlag(std::uint8_t flag) { flag_ = flag; }

    std::string_view key() const override { return "logo"; }
    bool answers(std::uint8_t code) const override;
    Reply handle(const Request& request) override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override { return std::make_unique<LogoRecord>(*this); }

  private:
    std::array<Bytes, kChunks> chunks_;
    std::uint8_t flag_ = kNotPrinted;
};

}  // namespace tarvik::sim
