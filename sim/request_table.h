// The requests this device understands, each with the one shape it arrives in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarvik::sim {

struct RequestShape {
    std::uint8_t length_byte;  // the length byte the request carries
    std::size_t frame_size;    // the whole frame, start and end byte included
};

// nullopt for a code that no request uses: such a byte cannot start a frame.
std::optional<RequestShape> requestShape(std::uint8_t code);

}  // namespace tarvik::sim
