// The real-time clock (0x60 read, 0x65 set) and its floor: the moment of the last fiscal
// record, at or before which the clock may not be set.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "sim/encoding.h"
#include "sim/record.h"

namespace tarvik::sim {

class ClockRecord : public Record {
  public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    explicit ClockRecord(WallClock host_clock);

    void setFloor(const Stamp& floor) { floor_ = floor; }

    std::string_view key() const override { return "clock"; }
    bool answers(std::uint8_t code) const override;
    Reply handle(const Request& request) override;
    void save(StateWriter& out) const override;
    bool load(const StateEntry& entry) override;
    std::unique_ptr<Record> clone() const override { return std::make_unique<ClockRecord>(*this); }

  private:
    // The host's local time as seconds of a calendar without zones.
    std::int64_t hostLocalSeconds() const;

    WallClock host_clock_;
    std::chrono::seconds offset_{0};
    Stamp floor_;
};

}  // namespace tarvik::sim
