#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik {

// How a reply under a code is known to be complete.
enum class ReplyTest {
    Counted,         // RxCount == L + 4, FrameEnd last
    CountedPlusOne,  // RxCount == L + 5, FrameEnd last
    CountedEither,   // L + 4 or L + 5 (the enter-service-mode reply)
    FixedPattern,    // given bytes at given positions
};

struct ReplyRoute {
    uint8_t code;  // for a chunk family, the code with its low four bits zero
    bool family;   // the high four bits of position 1 name the route (logo chunks)
    ReplyTest test;
};

// The routes in the order the receive handler offers the buffer to them.
std::span<const ReplyRoute> replyRoutes();

// Where the frame at the head of the received bytes ends, judged by its own length byte (and by
// the fixed shapes of the pattern-tested codes), so that whatever follows it is the next frame.
enum class FrameState {
    Incomplete,  // more bytes are needed
    Complete,    // the first `length` bytes are one frame
    NotAFrame,   // the bytes at the head cannot be a frame: no end byte where the length puts it
};
struct FrameExtent {
    FrameState state;
    size_t length = 0;
    // Incomplete: the bytes still to come before the head can be judged again (at least 1).
    size_t needed = 0;
};
// `held` begins with FrameStart.
FrameExtent frameExtent(std::span<const uint8_t> held);

// The code of the complete reply at the head of the received bytes, if any.
// `received` holds frame positions 0.. in order; only bytes actually received are looked at.
std::optional<uint8_t> recogniseReply(std::span<const uint8_t> received);

}  // namespace tarvik
