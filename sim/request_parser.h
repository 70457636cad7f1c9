// Takes requests off the byte stream from the tool. A frame is recognised by its code's
// fixed shape (length byte and size) and its end byte; anything else is skipped byte by byte
// until a frame start lines up again.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sim/bytes.h"
#include "sim/frame.h"
#include "sim/request_table.h"

namespace tarvik::sim {

class RequestParser {
  public:
    // Feeds bytes in arrival order; returns the requests they complete.
    std::vector<Request> feed(ByteView bytes);

    // The fewest further bytes that could complete a request. Bytes fed in smaller batches
    // cannot complete one, so a paced line need not hand them over any sooner.
    std::size_t bytesNeeded() const;

    bool hasPartialFrame() const { return !candidate_.empty(); }
    // Forgets a half-received frame (the line went quiet, or the other side went away).
    void reset();

    // Bytes skipped as garbage since the last call.
    Bytes takeSkipped();

  private:
    void push(std::uint8_t byte, std::vector<Request>& out);
    void resync(std::vector<Request>& out);

    Bytes candidate_;
    std::optional<RequestShape> shape_;
    Bytes skipped_;
};

}  // namespace tarvik::sim
