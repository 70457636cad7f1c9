#include "sim/faults.h"

#include <algorithm>

#include "sim/device.h"
#include "sim/records/articles.h"

namespace tarvik::sim {

namespace {

constexpr std::uint8_t kReadCompanyLine = 0x30;
constexpr std::uint8_t kWriteCompanyLine = 0x35;
constexpr std::uint8_t kWriteLogoFlag = 0x50;
constexpr std::uint8_t kWriteLogoChunk = 0xD0;
constexpr unsigned kLogoChunks = 16;
constexpr std::uint8_t kSetClock = 0x65;
constexpr std::uint8_t kWriteArticle = 0x85;
constexpr std::uint8_t kWriteConductor = 0x95;

// Whether the frames are the regular answer to a request with this code (not a refusal).
bool isAck(const std::vector<Bytes>& frames, std::uint8_t code) {
    // The shortest frame has four bytes: start, code, length and end. A refusal fails the
    // comparison because it carries its own code instead of the request's.
    return frames.size() == 1 && frames[0].size() >= 4 && frames[0][1] == code;
}

}  // namespace

Faults::Faults(FaultConfig config)
    : config_(config),
      drop_requests_(config_.drop_requests),
      copy_replies_(config_.copy_replies),
      pause_requests_(config_.pause_requests),
      ask_again_(config_.ask_again),
      forget_writes_(config_.forget_writes),
      refuse_requests_(config_.refuse_requests),
      pending_refusals_(config_.pending_refusals),
      lead_past_seen_(config_.lead_past_chunks.size(), 0) {}

bool Faults::inWindow() const {
    // Both ends belong to the window: from 3 and until 5 cover requests 3, 4 and 5.
    return seen_ >= config_.from && (config_.until == 0 || seen_ <= config_.until);
}

bool Faults::every(unsigned n, unsigned count) {
    // An n of 0 switches a fault off. A count of 0 stands for a request outside the window and has
    // to be excluded, since 0 % n is 0 and would trigger the fault.
    return n > 0 && count > 0 && count % n == 0;
}

Faults::Verdict Faults::nextRequest(const Request& request) {
    ++seen_;
    request_ = request;
    if (seen_ == config_.restart_at) {
        hold_ = std::chrono::milliseconds{0};
        return Verdict::Restart;
    }
    const unsigned counted = inWindow() ? seen_ - config_.from + 1 : 0;
    const bool chosen_drop = drop_requests_.take(request);
    const bool drop =
        chosen_drop || seen_ <= config_.drop_first || every(config_.drop_every, counted);
    // A chosen pause waits for an arrival of its request that is not lost.
    const bool chosen_pause = !drop && pause_requests_.take(request);
    hold_ = (seen_ == config_.pause_at || every(config_.pause_every, counted) || chosen_pause)
                ? config_.pause
                : std::chrono::milliseconds{0};
    if (drop) {
        return Verdict::Drop;
    }
    // A chosen refusal counts the arrivals that are not lost.
    if (pending_refusals_.take(request)) {
        return Verdict::RefusePending;
    }
    if (refuse_requests_.take(request) || every(config_.refuse_every, counted)) {
        return Verdict::Refuse;
    }
    return Verdict::Answer;
}

bool Faults::forgets(const std::vector<Bytes>& frames) {
    // A logo chunk's ack names the chunk wanted next, so any reply but a refusal will do.
    const bool acked = frames.size() == 1 && frames[0].size() >= 4 &&
                       frames[0][1] != kRefuseTryAgain && frames[0][1] != kRefusePendingAmount;
    return acked && forget_writes_.take(request_);
}

bool Faults::leadsPast(unsigned n) {
    bool past = false;
    for (std::size_t i = 0; i < config_.lead_past_chunks.size(); ++i) {
        const LeadPast& lead = config_.lead_past_chunks[i];
        if (lead.chunk != n) {
            continue;
        }
        const unsigned seen = ++lead_past_seen_[i];
        past = past || (seen >= lead.from && (lead.times == 0 || seen - lead.from < lead.times));
    }
    return past;
}

std::string Faults::leadPastChunks(std::vector<Bytes>& frames) {
    const std::uint8_t code = request_.code;
    const unsigned written = code & 0x0F;
    // The regular ack of chunk n names chunk n + 1; the last chunk's names none.
    if ((code & 0xF0) != kWriteLogoChunk || written + 1 >= kLogoChunks ||
        !isAck(frames, static_cast<std::uint8_t>(code + 1))) {
        return {};
    }
    unsigned next = written + 1;
    std::string passed;
    // Chunks next to each other are all gone past: the device names the first it still wants.
    while (next < kLogoChunks && leadsPast(next)) {
        passed += (passed.empty() ? "" : ", ") + std::to_string(next);
        ++next;
    }
    if (passed.empty()) {
        return {};
    }
    frames[0] = makeFrame(
        next < kLogoChunks ? static_cast<std::uint8_t>(kWriteLogoChunk + next) : kWriteLogoFlag,
        {});
    return "leads the logo write past chunk " + passed + " by fault injection";
}

std::string Faults::alterReply(std::vector<Bytes>& frames) {
    if (std::string led = leadPastChunks(frames); !led.empty()) {
        return led;
    }
    const std::uint8_t code = request_.code;
    if (!isAck(frames, code)) {
        return {};
    }
    if (code == kReadCompanyLine && config_.company_line_number_zero && frames[0].size() >= 5) {
        frames[0][3] = 0;
        return "line number 0 in the reply by fault injection";
    }
    if (code == kWriteArticle && ask_again_.take(request_)) {
        const auto number = requestNumber(request_).value_or(0);
        const std::uint8_t wanted[] = {static_cast<std::uint8_t>(number >> 8),
                                       static_cast<std::uint8_t>(number & 0xFF)};
        frames[0] = makeFrame(code, wanted);
        return "asks for article " + std::to_string(number) + " again by fault injection";
    }
    const bool ack_with_payload =
        code == kWriteCompanyLine || code == kWriteConductor || code == kWriteLogoFlag;
    if (config_.ack_payload == AckPayload::Record && (ack_with_payload || code == kSetClock)) {
        if (frames[0] == request_.raw) {
            return {};  // a flag write's ack is its request already
        }
        frames[0] = request_.raw;
        return "ack repeating the stored record by fault injection";
    }
    if (!ack_with_payload || config_.ack_payload == AckPayload::Regular) {
        return {};
    }
    if (config_.ack_payload == AckPayload::None) {
        frames[0] = makeFrame(code, {});
        return "ack without payload by fault injection";
    }
    const std::uint8_t zero[] = {0};
    frames[0] = makeFrame(code, zero);
    return "ack naming 0 by fault injection";
}

std::vector<Piece> Faults::shapeReply(const std::vector<Bytes>& frames) {
    std::vector<Piece> out = shape(frames);
    const unsigned reply = inWindow() ? ++replies_ : 0;
    // Asked outside the condition below, so the list sees this reply even when every reply is
    // doubled anyway.
    const bool chosen_copy = copy_replies_.take(request_);
    // With duplicate set, shape has already doubled each frame, and another round would send it a
    // third time. The orders differ too: frames A and B go out as A B A B here, but as A A B B
    // from shape.
    if (!config_.duplicate && (chosen_copy || every(config_.duplicate_every, reply))) {
        for (const Bytes& frame : frames) {
            appendFrame(frame, "copy", out);
        }
    }
    if (every(config_.stale_every, reply)) {
        // Before the first reply this list is empty and nothing is added.
        for (const Bytes& frame : previous_reply_) {
            appendFrame(frame, "stale", out);
        }
    }
    // Stored after the stale step, which would otherwise repeat the current reply. Replies outside
    // the window are kept too, so the first stale copy may come from before it.
    previous_reply_ = frames;
    return out;
}

std::vector<Piece> Faults::shape(const std::vector<Bytes>& frames) const {
    std::vector<Piece> out;
    for (const Bytes& frame : frames) {
        if (config_.junk) {
            out.push_back(Piece{kJunkBytes, {}, "junk"});
        }
        appendFrame(frame, "reply", out);
        if (config_.duplicate) {
            appendFrame(frame, "copy", out);
        }
    }
    return out;
}

void Faults::appendFrame(const Bytes& frame, const std::string& label,
                         std::vector<Piece>& out) const {
    // With split 3 a frame of 7 bytes becomes pieces of 3, 3 and 1, and only the last names the
    // completed frame. A split of 0 sends the frame whole.
    const std::size_t step = config_.split > 0 ? config_.split : frame.size();
    for (std::size_t at = 0; at < frame.size(); at += step) {
        const std::size_t end = std::min(frame.size(), at + step);
        Piece piece;
        piece.bytes.assign(frame.begin() + static_cast<std::ptrdiff_t>(at),
                           frame.begin() + static_cast<std::ptrdiff_t>(end));
        if (end == frame.size()) {
            piece.completes = frame;
        }
        piece.label = label;
        out.push_back(std::move(piece));
    }
}

void plantFalseFrames(Device& device) {
    if (auto* articles = device.find<ArticlesRecord>()) {
        // Article numbers start at 1, so the last one is kCount itself.
        for (unsigned n = 1; n <= ArticlesRecord::kCount; ++n) {
            articles->setPrice(n, kFalseFramePrice);
        }
    }
}

}  // namespace tarvik::sim
