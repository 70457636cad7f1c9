// One side of the conversation on the line: bytes from the tool go through the line model and
// the request parser to the device; the device's answers go through the fault injection and
// the line model back out. Works on given times only, so it runs the same under a real
// clock and in tests.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "sim/bytes.h"
#include "sim/device.h"
#include "sim/faults.h"
#include "sim/frame_log.h"
#include "sim/line_pacer.h"
#include "sim/request_parser.h"

namespace tarvik::sim {

struct SessionTiming {
    LineTiming line;
    Nanos think{0};  // extra delay between a complete request and the start of its reply
    // A half-received frame is forgotten after the line has been quiet this long.
    Nanos partial_frame_timeout = std::chrono::milliseconds(500);
};

class LineSession {
  public:
    LineSession(Device& device, Faults& faults, FrameLog& log, SessionTiming timing);

    // Bytes the tool has written, read off the line at the given moment.
    void receive(ByteView bytes, TimePoint now);
    // Handles the requests that are complete by now; returns the bytes to write now.
    Bytes poll(TimePoint now);
    // When poll next has something to do; nullopt when it waits for input only.
    std::optional<TimePoint> nextWake() const;
    // The moment a reply piece is complete on a paced line, if that is the next wake-up.
    std::optional<TimePoint> exactWake() const;

    bool paced() const { return timing_.line.paced; }

    // Frames the device sends on its own account (the 0x96 totals-cleared reply).
    void sendUnsolicited(const std::vector<Bytes>& frames, TimePoint now);

    // The device is switched off and on: it leaves service mode and keeps its records; a
    // request half received is lost.
    void restart();

    // The tool has closed the line: whole requests received are still handled; half frames and
    // unsent replies are lost.
    void disconnect();

  private:
    void handleRequest(const Request& request, TimePoint complete_at);
    // The device's answer, with a write the faults want forgotten taken back.
    std::vector<Bytes> answer(const Request& request);
    void queueFrames(const std::vector<Bytes>& frames, TimePoint not_before);
    void logSkipped();

    Device& device_;
    Faults& faults_;
    FrameLog& log_;
    SessionTiming timing_;
    RxLine rx_;
    TxLine tx_;
    RequestParser parser_;
    TimePoint last_arrival_{};
};

}  // namespace tarvik::sim
