// Line faults on purpose: lost requests, refusals, replies held back, replies in pieces, junk,
// copies and stale replies, an echoing line, acks of another form, a printer asking for an
// article again or leading a logo write past a chunk, and prices whose bytes look like a frame.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/bytes.h"
#include "sim/frame.h"
#include "sim/request_pattern.h"

namespace tarvik::sim {

class Device;

// The form of the acks of company-line (0x35), conductor (0x95) and logo flag (0x50) writes,
// and for Record also of the clock set (0x65).
enum class AckPayload {
    Regular,  // the number or flag written
    None,     // no payload: 5F 35 00 0D
    Zero,     // a payload naming record 0: 5F 35 01 00 0D
    Record,   // the request frame itself: the device acks with the record it stored
};

// Where the device's ack of a logo chunk would name chunk `chunk` (1-15) as the one it wants
// next, it names the chunk after it (or, past chunk 15, answers as after the last chunk): from
// the `from`-th time it would name that chunk, `times` times (0: every time from then on).
struct LeadPast {
    unsigned chunk = 0;
    unsigned from = 1;
    unsigned times = 0;

    bool operator==(const LeadPast&) const = default;
};

struct FaultConfig {
    unsigned drop_first = 0;             // no answer to the first K requests
    unsigned drop_every = 0;             // no answer to every N-th request
    unsigned refuse_every = 0;           // answer every N-th request with the refusal 0xF5
    std::size_t split = 0;               // send replies in pieces of at most N bytes
    bool junk = false;                   // junk bytes before every reply
    bool duplicate = false;              // every reply twice
    unsigned duplicate_every = 0;        // every N-th reply twice
    unsigned stale_every = 0;            // after every N-th reply, a copy of the reply before it
    std::chrono::milliseconds pause{0};  // how long a paused reply is held back
    unsigned pause_at = 0;               // hold back the reply to the N-th request
    unsigned pause_every = 0;            // hold back the reply to every N-th request
    // The every-N faults count only the requests from..until (until 0: no end), the from-th as
    // the first, and number only the replies to those; drop_first and pause_at count all.
    unsigned from = 1;
    unsigned until = 0;
    bool false_frame_prices = false;  // every article priced so its bytes end in 5F 00 00 0D
    AckPayload ack_payload = AckPayload::Regular;
    bool echo = false;                              // the line sends every request back
    std::vector<RequestPattern> drop_requests{};    // lost the first K times each arrives
    std::vector<RequestPattern> copy_replies{};     // the first K replies to each sent twice
    std::vector<RequestPattern> pause_requests{};   // the first K replies to each held back
    std::vector<RequestPattern> ask_again{};        // 0x85 acks naming the written article again
    std::vector<RequestPattern> forget_writes{};    // the first K acked arrivals each not stored
    std::vector<RequestPattern> refuse_requests{};  // the first K arrivals each refused (0xF5)
    // The first K arrivals each refused as while an amount is pending (0xFD).
    std::vector<RequestPattern> pending_refusals{};
    std::vector<LeadPast> lead_past_chunks{};  // logo chunks the device never asks for
    unsigned restart_at = 0;  // the device is switched off and on as the N-th request arrives
    bool company_line_number_zero = false;  // 0x30 replies carry 00 instead of the line number
};

inline const Bytes kJunkBytes{'A', 'B', '\r'};

// 243.33: the price bytes 0D 5F 00 00 followed by the frame end make 0D 5F 00 00 0D, a frame end
// and then the complete frame 5F 00 00 0D (an empty enter-service-mode reply).
inline constexpr std::uint32_t kFalseFramePrice = 0x5F0D;

// One write to the line. Pieces after the first are sent after a short pause.
struct Piece {
    Bytes bytes;
    Bytes completes;    // the frame whose last byte this piece carries; empty for none
    std::string label;  // what the piece is, for the log: "reply", "copy", "stale", "junk"
};

class Faults {
  public:
    // Refuse: the refusal "try again" (0xF5); RefusePending: the refusal of a device whose
    // amount is pending (0xFD). Restart: the device is switched off and on as the request
    // arrives; it gets no answer.
    enum class Verdict { Answer, Drop, Refuse, RefusePending, Restart };

    explicit Faults(FaultConfig config = {});

    // Counts one more request and decides its fate. Dropping wins over refusing; a request
    // refused is not acted on.
    Verdict nextRequest(const Request& request);
    // How long the reply to the request last counted is held back before it goes out.
    std::chrono::milliseconds holdBack() const { return hold_; }

    // Whether the device's answer to the request last counted may have to be forgotten: the
    // caller then keeps the records as they were, to put them back if forgets() says so.
    bool mayForget() const { return forget_writes_.due(request_); }
    // Whether the device's answer is a regular ack of a write that is not to be stored; counts
    // it against the patterns.
    bool forgets(const std::vector<Bytes>& frames);

    // Changes the device's answer to the request last counted as the faults say (ack payload,
    // an article asked for again, a logo chunk led past); returns a note for the log, empty when
    // nothing changed.
    std::string alterReply(std::vector<Bytes>& frames);

    // Cuts the device's reply frames into the pieces that go on the line, adding the copies
    // and stale replies due for the reply to the request last counted.
    std::vector<Piece> shapeReply(const std::vector<Bytes>& frames);
    // The same for frames the device sends on its own account: counted as no reply.
    std::vector<Piece> shape(const std::vector<Bytes>& frames) const;

    const FaultConfig& config() const { return config_; }

  private:
    // Whether the request last counted lies in the window of the every-N faults.
    bool inWindow() const;
    static bool every(unsigned n, unsigned count);
    void appendFrame(const Bytes& frame, const std::string& label, std::vector<Piece>& out) const;
    // Whether the device, about to name logo chunk n as the one it wants next, goes past it;
    // counts the occasion against the lead_past_chunks entries for n.
    bool leadsPast(unsigned n);
    std::string leadPastChunks(std::vector<Bytes>& frames);

    FaultConfig config_;
    unsigned seen_ = 0;
    unsigned replies_ = 0;  // replies to requests in the window
    std::chrono::milliseconds hold_{0};
    std::vector<Bytes> previous_reply_;
    Request request_;  // the request last counted
    ChosenRequests drop_requests_;
    ChosenRequests copy_replies_;
    ChosenRequests pause_requests_;
    ChosenRequests ask_again_;
    ChosenRequests forget_writes_;
    ChosenRequests refuse_requests_;
    ChosenRequests pending_refusals_;
    std::vector<unsigned> lead_past_seen_;  // per lead_past_chunks entry, the occasions so far
};

// Prices every article the device holds at kFalseFramePrice.
void plantFalseFrames(Device& device);

}  // namespace tarvik::sim
