#include "sim/line_session.h"

#include <algorithm>
#include <memory>
#include <string>

namespace tarvik::sim {

LineSession::LineSession(Device& device, Faults& faults, FrameLog& log, SessionTiming timing)
    : device_(device),
      faults_(faults),
      log_(log),
      timing_(timing),
      rx_(timing.line),
      tx_(timing.line) {}

void LineSession::receive(ByteView bytes, TimePoint now) {
    rx_.arrive(bytes, now);
}

Bytes LineSession::poll(TimePoint now) {
    // A half frame followed by a long silence was cut off; what comes next starts afresh.
    auto forgetStaleFrame = [this](TimePoint next_byte) {
        if (parser_.hasPartialFrame() &&
            next_byte - last_arrival_ >= timing_.partial_frame_timeout) {
            parser_.reset();
            logSkipped();
        }
    };
    // Hand bytes to the parser in batches that can complete at most one frame, each as soon
    // as its last byte has arrived, so a request is taken exactly at its modelled moment.
    while (rx_.pending() > 0) {
        forgetStaleFrame(rx_.arrivalOf(0));
        std::size_t count = std::min(parser_.bytesNeeded(), rx_.pending());
        for (std::size_t i = 1; i < count; ++i) {
            if (rx_.arrivalOf(i) - rx_.arrivalOf(i - 1) >= timing_.partial_frame_timeout) {
                count = i;  // the batch stops at the silence
                break;
            }
        }
        const TimePoint at = rx_.arrivalOf(count - 1);
        if (at > now) {
            break;
        }
        const Bytes batch = rx_.take(count);
        last_arrival_ = at;
        const std::vector<Request> requests = parser_.feed(batch);
        logSkipped();
        for (const Request& request : requests) {
            handleRequest(request, at);
        }
    }
    if (rx_.pending() == 0) {
        forgetStaleFrame(now);
    }
    TxLine::Output out = tx_.take(now);
    for (const Piece& piece : out.finished) {
        if (!piece.completes.empty()) {
            log_.sent(piece.completes, piece.label);
        } else if (piece.label == "junk") {
            log_.sent(piece.bytes, piece.label);
        }
    }
    return std::move(out.bytes);
}

std::optional<TimePoint> LineSession::nextWake() const {
    std::optional<TimePoint> wake = tx_.nextWake();
    auto earliest = [&wake](TimePoint t) { wake = wake ? std::min(*wake, t) : t; };
    if (rx_.pending() > 0) {
        earliest(rx_.arrivalOf(std::min(parser_.bytesNeeded(), rx_.pending()) - 1));
    } else if (parser_.hasPartialFrame()) {
        earliest(last_arrival_ + timing_.partial_frame_timeout);
    }
    return wake;
}

std::optional<TimePoint> LineSession::exactWake() const {
    const std::optional<TimePoint> wake = nextWake();
    if (!timing_.line.paced || !wake || wake != tx_.nextWake() || !tx_.nextWakeEndsPiece()) {
        return std::nullopt;
    }
    return wake;
}

void LineSession::sendUnsolicited(const std::vector<Bytes>& frames, TimePoint now) {
    // Sent on the device's own account, a piece gap apart from a reply already on its way, so
    // the tool receives it as a frame of its own.
    std::vector<Piece> pieces = faults_.shape(frames);
    for (Piece& piece : pieces) {
        tx_.queue(std::move(piece), now, true);
    }
}

void LineSession::restart() {
    parser_.reset();
    logSkipped();
    device_.restart();
    log_.note("switched off and on: out of service mode, records kept");
}

void LineSession::disconnect() {
    // Requests that arrived whole before the line closed still reach the device (the tool sends
    // the leave request and closes the port at once), whatever moment the line model gives them.
    while (rx_.pending() > 0) {
        const TimePoint at = rx_.arrivalOf(std::min(parser_.bytesNeeded(), rx_.pending()) - 1);
        const Bytes batch = rx_.take(std::min(parser_.bytesNeeded(), rx_.pending()));
        for (const Request& request : parser_.feed(batch)) {
            handleRequest(request, at);
        }
    }
    parser_.reset();
    logSkipped();
    rx_.clear();
    tx_.clear();
}

void LineSession::handleRequest(const Request& request, TimePoint complete_at) {
    log_.received(request.raw);
    if (faults_.config().echo) {
        // A local echo on the line: the tool gets its own bytes back, whatever the device
        // does with them, and ahead of a reply the device still holds back.
        tx_.queueAhead(Piece{request.raw, request.raw, "echo"}, complete_at);
    }
    std::vector<Bytes> frames;
    switch (faults_.nextRequest(request)) {
        case Faults::Verdict::Drop:
            log_.note("no answer: dropped by fault injection");
            return;
        case Faults::Verdict::Refuse:
            log_.note("refused by fault injection");
            frames.push_back(makeRefusal(kRefuseTryAgain, device_.config().family));
            break;
        case Faults::Verdict::RefusePending:
            log_.note("refused by fault injection: an amount is pending");
            frames.push_back(makeRefusal(kRefusePendingAmount, device_.config().family));
            break;
        case Faults::Verdict::Restart:
            restart();
            return;
        case Faults::Verdict::Answer:
            frames = answer(request);
            break;
    }
    if (const std::string altered = faults_.alterReply(frames); !altered.empty()) {
        log_.note(altered);
    }
    const auto hold = faults_.holdBack();
    if (hold.count() > 0 && !frames.empty()) {
        log_.note("reply held back " + std::to_string(hold.count()) + " ms by fault injection");
    }
    queueFrames(frames, complete_at + timing_.think + hold);
}

std::vector<Bytes> LineSession::answer(const Request& request) {
    // The records are copied only for a request due to be forgotten.
    const bool may_forget = faults_.mayForget();
    std::vector<std::unique_ptr<Record>> before;
    if (may_forget) {
        before = device_.copyRecords();
    }
    std::vector<Bytes> frames = device_.handle(request);
    if (!device_.lastNote().empty()) {
        log_.note(device_.lastNote());
    }
    if (may_forget && faults_.forgets(frames)) {
        device_.restoreRecords(std::move(before));
        log_.note("acknowledged but not stored by fault injection");
    }
    return frames;
}

void LineSession::queueFrames(const std::vector<Bytes>& frames, TimePoint not_before) {
    if (frames.empty()) {
        return;
    }
    // The device answers in order: a reply queued behind others still waiting to go out (held
    // back, or copies) follows them a piece gap apart, as a frame of its own.
    const bool behind = !tx_.idle();
    std::vector<Piece> pieces = faults_.shapeReply(frames);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        tx_.queue(std::move(pieces[i]), not_before, behind || i > 0);
    }
}

void LineSession::logSkipped() {
    const Bytes skipped = parser_.takeSkipped();
    if (!skipped.empty()) {
        log_.skipped(skipped);
    }
}

}  // namespace tarvik::sim
