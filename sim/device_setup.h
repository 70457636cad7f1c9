// Puts the device together: its records, blank or filled with the sample data.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/bytes.h"
#include "sim/device.h"

namespace tarvik::sim {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

enum class Contents { Blank, Sample };

std::unique_ptr<Device> makeDevice(const DeviceConfig& config, Contents contents,
                                   WallClock clock = std::chrono::system_clock::now);

// Clears a conductor's totals on the device and gives the frame that reports it (0x96).
std::vector<Bytes> clearConductorTotals(Device& device, std::uint8_t conductor);

}  // namespace tarvik::sim
