// The line session with made-up moments: what goes out, and when by the line model.
#include "sim/line_session.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

using std::chrono::milliseconds;

constexpr Nanos T = kByteTime57600;
const TimePoint t0 = TimePoint{} + std::chrono::seconds(100);
const Bytes kEnter = hex("5F 00 02 54 41 0D");

class Session {
  public:
    explicit Session(FaultConfig faults = {}, SessionTiming timing = {}, DeviceConfig config = {},
                     WallClock clock = fixedNow)
        : device_(makeDevice(config, Contents::Sample, std::move(clock))),
          faults_(faults),
          log_(log_text_),
          session_(*device_, faults_, log_, timing) {}

    // Sends the bytes at `at` and collects everything written up to `until`, waking exactly
    // when the session asks to.
    Bytes exchange(const Bytes& request, TimePoint at, TimePoint until) {
        session_.receive(request, at);
        return runUntil(at, until);
    }
    Bytes runUntil(TimePoint from, TimePoint until) {
        Bytes out;
        TimePoint now = from;
        while (now <= until) {
            const Bytes b = session_.poll(now);
            out.insert(out.end(), b.begin(), b.end());
            pieces_.push_back(b);
            const auto wake = session_.nextWake();
            if (!wake || *wake > until) {
                break;
            }
            now = std::max(now, *wake);
        }
        return out;
    }
    LineSession& session() { return session_; }
    Device& device() { return *device_; }
    std::string log() const { return log_text_.str(); }
    std::vector<Bytes> writes() const {
        std::vector<Bytes> non_empty;
        for (const Bytes& b : pieces_) {
            if (!b.empty()) {
                non_empty.push_back(b);
            }
        }
        return non_empty;
    }

  private:
    std::unique_ptr<Device> device_;
    Faults faults_;
    std::ostringstream log_text_;
    FrameLog log_;
    LineSession session_;
    std::vector<Bytes> pieces_;
};

SessionTiming pacedTiming() {
    SessionTiming timing;
    timing.line.paced = true;
    return timing;
}

TEST(LineSession, UnpacedRepliesAtOnce) {
    Session s;
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    EXPECT_EQ(s.exchange(hex("5F 55 00 0D"), t0, t0), hex("5F 55 01 CC 0D"));
}

TEST(LineSession, PacedRequestCountsOnlyOnceItsWireTimeHasPassed) {
    Session s({}, pacedTiming());
    s.session().receive(kEnter, t0);
    // Six request bytes take 6 T; the six reply bytes then leave one T apart.
    EXPECT_TRUE(s.runUntil(t0, t0 + 6 * T - Nanos(1)).empty());
    EXPECT_EQ(s.session().nextWake(), t0 + 6 * T);
    EXPECT_TRUE(s.runUntil(t0 + 6 * T, t0 + 12 * T - Nanos(1)).empty());
    EXPECT_EQ(s.runUntil(t0 + 12 * T - Nanos(1), t0 + 12 * T), kEnter);
}

TEST(LineSession, PacedLongReplyEndsExactlyAtItsWireTime) {
    Session s({}, pacedTiming());
    s.exchange(kEnter, t0, t0 + milliseconds(5));
    const TimePoint t1 = t0 + milliseconds(10);
    s.session().receive(hex("5F E3 00 0D"), t1);  // a 260-byte chunk reply
    const TimePoint end = t1 + (4 + 260) * T;
    const Bytes before = s.runUntil(t1, end - Nanos(1));
    EXPECT_EQ(before.size(), 256u);  // the bytes handed over sixteen at a time
    const Bytes rest = s.runUntil(end - Nanos(1), end);
    EXPECT_EQ(before.size() + rest.size(), 260u);
}

TEST(LineSession, ThinkTimeDelaysTheReply) {
    SessionTiming timing;
    timing.think = milliseconds(30);
    Session s({}, timing);
    EXPECT_TRUE(s.exchange(kEnter, t0, t0 + milliseconds(29)).empty());
    EXPECT_EQ(s.runUntil(t0 + milliseconds(29), t0 + milliseconds(30)), kEnter);
}

TEST(LineSession, DroppedRequestsGetNoReplyAndChangeNothing) {
    Session s({.drop_first = 2});
    EXPECT_TRUE(s.exchange(kEnter, t0, t0 + milliseconds(100)).empty());
    EXPECT_EQ(s.device().mode(), ServiceMode::Off);
    EXPECT_TRUE(s.exchange(kEnter, t0, t0 + milliseconds(100)).empty());
    EXPECT_EQ(s.exchange(kEnter, t0, t0 + milliseconds(100)), kEnter);
    EXPECT_EQ(s.device().mode(), ServiceMode::Full);
    EXPECT_NE(s.log().find("dropped"), std::string::npos);
}

TEST(LineSession, RefusedRequestsGetTryAgainAndChangeNothing) {
    Session s({.refuse_every = 2});
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    const Bytes line = frame(0x35, concat({{1}, cp1251("Nova"), Bytes(34, 0)}));
    const Bytes before = s.exchange(hex("5F 30 01 01 0D"), t0, t0);  // request 2: refused
    EXPECT_EQ(before, kTryAgain);
    EXPECT_EQ(s.exchange(line, t0, t0), hex("5F 35 01 01 0D"));  // request 3
    EXPECT_EQ(s.exchange(line, t0, t0), kTryAgain);              // request 4
}

TEST(LineSession, SplitJunkAndDuplicateComeAsSeparateWrites) {
    SessionTiming timing;
    timing.line.piece_gap = milliseconds(5);
    Session s({.split = 4, .junk = true, .duplicate = true}, timing);
    const Bytes out = s.exchange(kEnter, t0, t0 + milliseconds(100));
    EXPECT_EQ(out, hex("41 42 0D  5F 00 02 54 41 0D  5F 00 02 54 41 0D"));
    const std::vector<Bytes> expected = {hex("41 42 0D"), hex("5F 00 02 54"), hex("41 0D"),
                                         hex("5F 00 02 54"), hex("41 0D")};
    EXPECT_EQ(s.writes(), expected);
}

// A busy device: the reply to request 2 is held back 6.5 s. The tool's re-send after 5 s and a
// further request queue up behind it and are answered in order, each a frame of its own.
TEST(LineSession, HeldBackReplyKeepsTheLaterOnesBehindIt) {
    SessionTiming timing;
    timing.line.piece_gap = milliseconds(5);
    Session s({.pause = milliseconds(6500), .pause_at = 2}, timing);
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    const Bytes line1 = hex("5F 30 01 01 0D");
    const Bytes line2 = hex("5F 30 01 02 0D");
    EXPECT_TRUE(s.exchange(line1, t0, t0 + milliseconds(5000)).empty());
    EXPECT_TRUE(s.exchange(line1, t0 + milliseconds(5000), t0 + milliseconds(6000)).empty());
    EXPECT_TRUE(s.exchange(line2, t0 + milliseconds(6000), t0 + milliseconds(6499)).empty());
    const Bytes out = s.runUntil(t0 + milliseconds(6500), t0 + milliseconds(7000));
    const Bytes first = ask(*deviceInService(), line1);
    const Bytes second = ask(*deviceInService(), line2);
    ASSERT_EQ(s.writes(), (std::vector<Bytes>{kEnter, first, first, second}));
    EXPECT_EQ(out, concat({first, first, second}));
    EXPECT_NE(s.log().find("held back 6500 ms"), std::string::npos);
}

TEST(LineSession, HeldBackReplyLeavesAtItsMoment) {
    Session s({.pause = milliseconds(6500), .pause_every = 2});
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    EXPECT_TRUE(s.exchange(hex("5F 55 00 0D"), t0, t0 + milliseconds(6500) - Nanos(1)).empty());
    EXPECT_EQ(s.runUntil(t0 + milliseconds(6500), t0 + milliseconds(6500)), hex("5F 55 01 CC 0D"));
    EXPECT_EQ(s.exchange(hex("5F 55 00 0D"), t0 + milliseconds(7000), t0 + milliseconds(7000)),
              hex("5F 55 01 CC 0D"));
}

// A printer busy past the tool's give-up: the reply to the first read of line 1 is held 21 s.
// The tool sends it four times (0, 5, 10 and 15 s), gives up at 20 s and asks for line 2; every
// request that reaches the device is answered in order once the held reply has gone, and a
// request after that is answered at once. Lost requests keep the fault counts going.
TEST(LineSession, PauseLongerThanTheGiveUpAnswersEverySendInOrder) {
    using std::chrono::seconds;
    const Bytes line1 = hex("5F 30 01 01 0D");
    const Bytes line2 = hex("5F 30 01 02 0D");
    const Bytes line3 = hex("5F 30 01 03 0D");
    const Bytes r1 = ask(*deviceInService(), line1);
    const Bytes r2 = ask(*deviceInService(), line2);
    const Bytes r3 = ask(*deviceInService(), line3);
    const auto pause = milliseconds(21000);
    struct Case {
        const char* name;
        FaultConfig config;
        seconds answered_at;  // after the first send
        std::vector<Bytes> answers;
    };
    const std::vector<Case> cases = {
        {"the second request", {.pause = pause, .pause_at = 2}, seconds(21), {r1, r1, r1, r1, r2}},
        {"the first read of line 1",
         {.pause = pause, .pause_requests = {RequestPattern{0x30, 1, 1}}},
         seconds(21),
         {r1, r1, r1, r1, r2}},
        {"the first send lost, the re-send held",
         {.pause = pause,
          .drop_requests = {RequestPattern{0x30, 1, 1}},
          .pause_requests = {RequestPattern{0x30, 1, 1}}},
         seconds(26),
         {r1, r1, r1, r2}},
        {"the lost enter request counted",
         {.drop_first = 1, .pause = pause, .pause_at = 3},
         seconds(21),
         {r1, r1, r1, r1, r2}},
        {"every third lost meanwhile",
         {.drop_every = 3, .pause = pause, .pause_at = 2},
         seconds(21),
         {r1, r1, r1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionTiming timing;
        timing.line.piece_gap = milliseconds(5);
        Session s(c.config, timing);
        s.session().receive(kEnter, t0);
        s.runUntil(t0, t0);
        if (c.config.drop_first > 0) {
            s.exchange(kEnter, t0, t0);  // the first enter request was lost
        }
        const TimePoint t1 = t0 + seconds(1);
        for (int send = 0; send < 4; ++send) {
            const TimePoint at = t1 + seconds(5 * send);
            EXPECT_TRUE(s.exchange(line1, at, at + seconds(5) - Nanos(1)).empty()) << send;
        }
        const TimePoint next = t1 + milliseconds(20500);
        const TimePoint answered = t1 + c.answered_at;
        EXPECT_TRUE(s.exchange(line2, next, answered - Nanos(1)).empty());
        const std::size_t before = s.writes().size();
        s.runUntil(answered, answered + seconds(1));
        const std::vector<Bytes> writes = s.writes();
        EXPECT_EQ(
            std::vector<Bytes>(writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end()),
            c.answers);
        const TimePoint later = t1 + seconds(40);
        EXPECT_EQ(s.exchange(line3, later, later), r3);
    }
}

// An echoing line: each request comes back as a write of its own, a piece gap before its
// reply; a lost request is echoed all the same, and an echo does not wait behind a reply the
// device holds back.
TEST(LineSession, EchoingLineSendsEveryRequestBackBeforeItsReply) {
    SessionTiming timing;
    timing.line.piece_gap = milliseconds(5);
    const Bytes flag = hex("5F 55 00 0D");
    const Bytes flag_reply = hex("5F 55 01 CC 0D");
    Session s({.drop_first = 1, .pause = milliseconds(6500), .pause_at = 3, .echo = true}, timing);
    EXPECT_EQ(s.exchange(kEnter, t0, t0 + milliseconds(100)), kEnter);  // lost
    EXPECT_EQ(s.exchange(kEnter, t0 + milliseconds(100), t0 + milliseconds(104)), kEnter);
    EXPECT_EQ(s.runUntil(t0 + milliseconds(105), t0 + milliseconds(105)), kEnter);
    const TimePoint t1 = t0 + milliseconds(200);
    EXPECT_EQ(s.exchange(flag, t1, t1 + milliseconds(5000)), flag);  // held back
    EXPECT_EQ(s.exchange(flag, t1 + milliseconds(5000), t1 + milliseconds(6000)), flag);
    s.runUntil(t1 + milliseconds(6500), t1 + milliseconds(7000));
    const std::vector<Bytes> expected = {kEnter, kEnter,     kEnter,    flag,
                                         flag,   flag_reply, flag_reply};
    EXPECT_EQ(s.writes(), expected);
    EXPECT_NE(s.log().find("TX 5F 55 00 0D  (echo)"), std::string::npos) << s.log();
}

TEST(LineSession, PacedEchoLeavesAtWireRateBeforeTheReply) {
    SessionTiming timing = pacedTiming();
    timing.line.piece_gap = milliseconds(5);
    Session s({.echo = true}, timing);
    s.session().receive(kEnter, t0);
    // The request is in at 6 T and its echo out at 12 T; the reply follows a gap later.
    EXPECT_EQ(s.runUntil(t0, t0 + 12 * T), kEnter);
    const TimePoint reply_end = t0 + 12 * T + milliseconds(5) + 6 * T;
    EXPECT_TRUE(s.runUntil(t0 + 12 * T, reply_end - Nanos(1)).empty());
    EXPECT_EQ(s.runUntil(reply_end - Nanos(1), reply_end), kEnter);
}

// The device takes the record the ack no longer names; the chosen requests are lost or
// answered twice by code and number.
TEST(LineSession, ChosenFaultsLeaveTheDeviceHoldingWhatReachedIt) {
    const Bytes text = concat({cp1251("Nova linija"), Bytes(27, 0)});
    const Bytes line3 = frame(0x35, concat({{3}, text}));
    const Bytes read3 = hex("5F 30 01 03 0D");
    const Bytes stored = frame(0x30, concat({{3}, text}));
    const Bytes before = ask(*deviceInService(), read3);
    ASSERT_NE(before, stored);
    const Bytes ack = hex("5F 35 01 03 0D");
    struct Case {
        const char* name;
        FaultConfig config;
        Bytes first_reply;
        bool first_stored;
        Bytes second_reply;
    };
    const std::vector<Case> cases = {
        {"regular acks", {}, ack, true, ack},
        {"acks without payload",
         {.ack_payload = AckPayload::None},
         hex("5F 35 00 0D"),
         true,
         hex("5F 35 00 0D")},
        {"acks naming 0",
         {.ack_payload = AckPayload::Zero},
         hex("5F 35 01 00 0D"),
         true,
         hex("5F 35 01 00 0D")},
        {"acks with the stored record", {.ack_payload = AckPayload::Record}, line3, true, line3},
        {"first write lost", {.drop_requests = {RequestPattern{0x35, 3, 1}}}, {}, false, ack},
        {"first write acked but not stored",
         {.forget_writes = {RequestPattern{0x35, 3, 1}}},
         ack,
         false,
         ack},
        {"first write answered twice",
         {.copy_replies = {RequestPattern{0x35, 3, 1}}},
         concat({ack, ack}),
         true,
         ack},
        {"another line's fault",
         {.drop_requests = {RequestPattern{0x35, 4, 1}},
          .forget_writes = {RequestPattern{0x35, 4, 1}}},
         ack,
         true,
         ack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.config);
        EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
        EXPECT_EQ(s.exchange(line3, t0, t0 + milliseconds(100)), c.first_reply);
        EXPECT_EQ(s.exchange(read3, t0 + milliseconds(200), t0 + milliseconds(300)),
                  c.first_stored ? stored : before);
        EXPECT_EQ(s.exchange(line3, t0 + milliseconds(400), t0 + milliseconds(500)),
                  c.second_reply);
        EXPECT_EQ(s.exchange(read3, t0 + milliseconds(600), t0 + milliseconds(700)), stored);
    }
}

// A write the device acks but does not store, for each kind of record: the read after it
// gives what was there before, the write's ack is the usual one, and the next write of the
// same record is stored.
TEST(LineSession, ForgottenWritesLeaveEveryRecordAsItWas) {
    Bytes tax_rates(46, 0);
    tax_rates[0] = 0x08;  // rate 1 at 20.00
    tax_rates[1] = 0x07;
    struct Case {
        const char* which;
        Bytes write;
        Bytes read;
    };
    const Case cases[] = {
        {"85:300",
         frame(0x85,
               concat({le16(300), fixedField(cp1251("Novi"), 32), {0, 4}, le16(1234), le16(0)})),
         frame(0x80, le16(300))},
        {"95:3", frame(0x95, concat({{3}, fixedField(cp1251("Mika"), 33), hex("12 34 FF FF 00")})),
         hex("5F 90 01 03 0D")},
        {"35:5", frame(0x35, concat({{5}, fixedField(cp1251("Peta"), 38)})), hex("5F 30 01 05 0D")},
        {"d3", makeLongFrame(0xD3, Bytes(256, 0xAA)), hex("5F E3 00 0D")},
        {"50", hex("5F 50 01 33 0D"), hex("5F 55 00 0D")},
        {"65", hex("5F 65 07 00 00 0C 00 16 0C 1E 0D"), hex("5F 60 00 0D")},
        {"75", concat({hex("5F 75 2D"), tax_rates, hex("0D")}), hex("5F 70 00 00 0D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        auto regular = deviceInService();
        const Bytes before = ask(*regular, c.read);
        const Bytes ack = ask(*regular, c.write);
        const Bytes stored = ask(*regular, c.read);
        ASSERT_NE(before, stored);
        Session s({.forget_writes = {*parseRequestPattern(c.which)}});
        EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
        EXPECT_EQ(s.exchange(c.write, t0, t0), ack);
        EXPECT_EQ(s.exchange(c.read, t0, t0), before);
        EXPECT_EQ(s.exchange(c.write, t0, t0), ack);
        EXPECT_EQ(s.exchange(c.read, t0, t0), stored);
        EXPECT_NE(s.log().find("not stored by fault injection"), std::string::npos);
    }
}

// Switched off and on as the third request arrives, or at once (SIGUSR2): that request gets
// no answer, the device is out of service mode and answers record requests as it does there,
// and the records it held are still there once the tool enters service mode again.
TEST(LineSession, RestartLeavesServiceModeAndKeepsTheRecords) {
    const Bytes line3 = frame(0x35, concat({{3}, fixedField(cp1251("Pre gasenja"), 38)}));
    const Bytes read3 = hex("5F 30 01 03 0D");
    const Bytes stored = frame(0x30, concat({{3}, fixedField(cp1251("Pre gasenja"), 38)}));
    DeviceConfig refusing;
    refusing.outside_service_mode = OutsideServiceMode::Refuse;
    struct Case {
        const char* name;
        bool by_signal;
        DeviceConfig config;
        Bytes outside;  // the answer to a read outside service mode
    };
    const Case cases[] = {
        {"at the third request, silent", false, {}, {}},
        {"at the third request, refusing", false, refusing, kTryAgain},
        {"by signal, silent", true, {}, {}},
        {"by signal, refusing", true, refusing, kTryAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s({.restart_at = c.by_signal ? 0u : 3u}, {}, c.config);
        EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
        EXPECT_EQ(s.exchange(line3, t0, t0), hex("5F 35 01 03 0D"));
        if (c.by_signal) {
            // Half a request on the line is lost with the restart.
            s.session().receive(hex("5F 30 01"), t0);
            s.runUntil(t0, t0);
            s.session().restart();
            EXPECT_TRUE(s.exchange(hex("03 0D"), t0, t0 + milliseconds(100)).empty());
        } else {
            EXPECT_TRUE(s.exchange(read3, t0, t0 + milliseconds(100)).empty());
        }
        EXPECT_EQ(s.device().mode(), ServiceMode::Off);
        EXPECT_EQ(s.exchange(read3, t0 + milliseconds(200), t0 + milliseconds(300)), c.outside);
        EXPECT_EQ(s.exchange(kEnter, t0 + milliseconds(400), t0 + milliseconds(400)), kEnter);
        EXPECT_EQ(s.exchange(read3, t0 + milliseconds(500), t0 + milliseconds(500)), stored);
        EXPECT_NE(s.log().find("switched off and on"), std::string::npos) << s.log();
    }
}

// A clock read held back 4 s carries the clock as it was when the request arrived.
TEST(LineSession, HeldBackClockReplyCarriesTheClockOfTheRequest) {
    auto wall = fixedNow();
    Session s({.pause = milliseconds(4000), .pause_requests = {RequestPattern{0x60, {}, 1}}}, {},
              {}, [&wall] { return wall; });
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    const Bytes asked_at = ask(*deviceInService(), hex("5F 60 00 0D"));
    s.session().receive(hex("5F 60 00 0D"), t0);
    EXPECT_TRUE(s.runUntil(t0, t0 + milliseconds(3999)).empty());
    wall += std::chrono::seconds(4);
    EXPECT_EQ(s.runUntil(t0 + milliseconds(4000), t0 + milliseconds(4000)), asked_at);
    // The next read, not held back, gives the clock 4 s on.
    EXPECT_NE(s.exchange(hex("5F 60 00 0D"), t0 + milliseconds(4000), t0 + milliseconds(4000)),
              asked_at);
}

// A printer that wants article 7 again twice: every write is stored, and the ack names 7
// until the third write of it.
TEST(LineSession, ArticleAskedForAgainIsStoredEachTime) {
    Session s({.ask_again = {RequestPattern{0x85, 7, 2}}});
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    const auto write = [](const char* name) {
        return frame(0x85,
                     concat({le16(7), fixedField(cp1251(name), 32), {0, 4}, le16(1234), le16(0)}));
    };
    const char* names[] = {"Prva", "Druga", "Treca"};
    const char* acks[] = {"5F 85 02 00 07 0D", "5F 85 02 00 07 0D", "5F 85 02 00 08 0D"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(s.exchange(write(names[i]), t0, t0), hex(acks[i]));
        EXPECT_EQ(payloadOf(s.exchange(frame(0x80, le16(7)), t0, t0)), payloadOf(write(names[i])));
    }
    EXPECT_NE(s.log().find("asks for article 7 again"), std::string::npos) << s.log();
}

// A printer that leads the first logo write past a chunk: the tool, led by the acks, never sends
// that chunk and the device keeps the one it held; the second write is led through every chunk
// and stores them all.
TEST(LineSession, LogoWriteLedPastAChunkKeepsThatChunk) {
    struct Case {
        unsigned chunk;
        const char* first_sent;
    };
    const Case cases[] = {{5, "012346789abcdef"}, {15, "0123456789abcde"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        Session s({.lead_past_chunks = {{c.chunk, 1, 1}}});
        EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
        const auto held = [&s](unsigned n) {
            return payloadOf(s.exchange(frame(static_cast<std::uint8_t>(0xE0 + n), {}), t0, t0));
        };
        const Bytes before = held(c.chunk);
        for (const unsigned write : {1u, 2u}) {
            SCOPED_TRACE(write);
            const auto picture = [write](unsigned n) {
                return Bytes(256, static_cast<std::uint8_t>(0x11 * n + 0x80 * write));
            };
            ASSERT_NE(picture(c.chunk), before);
            std::string sent;
            for (unsigned n = 0; n < 16;) {
                sent += "0123456789abcdef"[n];
                const Bytes ack = s.exchange(
                    makeLongFrame(static_cast<std::uint8_t>(0xD0 + n), picture(n)), t0, t0);
                ASSERT_EQ(ack.size(), 4u) << toHex(ack);
                n = ack[1] == 0x50 ? 16 : ack[1] - 0xD0u;
            }
            EXPECT_EQ(sent, write == 1 ? c.first_sent : "0123456789abcdef");
            for (unsigned n = 0; n < 16; ++n) {
                EXPECT_EQ(held(n), write == 1 && n == c.chunk ? before : picture(n)) << n;
            }
        }
        EXPECT_NE(s.log().find("leads the logo write past chunk " + std::to_string(c.chunk)),
                  std::string::npos)
            << s.log();
    }
}

TEST(LineSession, StaleReplyFollowsAsAFrameOfItsOwn) {
    Session s({.stale_every = 3});
    EXPECT_EQ(s.exchange(kEnter, t0, t0), kEnter);
    EXPECT_EQ(s.exchange(hex("5F 55 00 0D"), t0, t0), hex("5F 55 01 CC 0D"));
    const Bytes out = s.exchange(hex("5F 10 00 0D"), t0, t0 + milliseconds(100));
    EXPECT_EQ(out, hex("5F 10 00 0D 5F 55 01 CC 0D"));
    EXPECT_EQ(s.writes().back(), hex("5F 55 01 CC 0D"));
    EXPECT_NE(s.log().find("TX 5F 55 01 CC 0D  (stale)"), std::string::npos);
}

TEST(LineSession, GarbageIsSkippedAndLogged) {
    Session s;
    EXPECT_EQ(s.exchange(concat({hex("41 42 0D"), kEnter}), t0, t0), kEnter);
    EXPECT_NE(s.log().find("RX 41 42 0D  (skipped"), std::string::npos);
    EXPECT_NE(s.log().find("RX 5F 00 02 54 41 0D"), std::string::npos);
    EXPECT_NE(s.log().find("TX 5F 00 02 54 41 0D"), std::string::npos);
}

TEST(LineSession, HalfFrameIsForgottenAfterAQuietSpell) {
    SessionTiming timing;
    timing.partial_frame_timeout = milliseconds(500);
    Session s({}, timing);
    EXPECT_TRUE(s.exchange(hex("5F 00 02 54"), t0, t0 + milliseconds(100)).empty());
    // Straight after, these bytes would finish the enter request; after the pause they are
    // garbage.
    const TimePoint later = t0 + milliseconds(600);
    EXPECT_TRUE(s.exchange(hex("41 0D"), later, later + milliseconds(100)).empty());
    EXPECT_EQ(s.device().mode(), ServiceMode::Off);
    EXPECT_EQ(s.exchange(kEnter, later, later), kEnter);
}

TEST(LineSession, HalfFrameIsKeptWhileTheLineIsBusy) {
    Session s;
    EXPECT_TRUE(s.exchange(hex("5F 00 02 54"), t0, t0 + milliseconds(100)).empty());
    EXPECT_EQ(s.exchange(hex("41 0D"), t0 + milliseconds(200), t0 + milliseconds(200)), kEnter);
}

TEST(LineSession, DisconnectLosesUnsentReplies) {
    SessionTiming timing;
    timing.think = milliseconds(50);
    Session s({}, timing);
    EXPECT_TRUE(s.exchange(kEnter, t0, t0 + milliseconds(10)).empty());
    s.session().disconnect();
    EXPECT_TRUE(s.runUntil(t0 + milliseconds(60), t0 + milliseconds(100)).empty());
    EXPECT_FALSE(s.session().nextWake().has_value());
}

TEST(LineSession, RequestsReceivedBeforeADisconnectAreStillHandled) {
    // The tool sends the leave request and closes the port at once; on a paced line the
    // request's wire time has not even passed when the hang-up is seen.
    for (const SessionTiming& timing : {SessionTiming{}, pacedTiming()}) {
        Session s({}, timing);
        s.exchange(kEnter, t0, t0 + milliseconds(100));
        ASSERT_EQ(s.device().mode(), ServiceMode::Full);
        s.session().receive(hex("5F 10 00 0D 5F 30"), t0 + milliseconds(200));
        s.session().disconnect();
        EXPECT_EQ(s.device().mode(), ServiceMode::Off) << timing.line.paced;
        EXPECT_NE(s.log().find("RX 5F 10 00 0D"), std::string::npos) << s.log();
        EXPECT_FALSE(s.session().nextWake().has_value());
    }
}

TEST(LineSession, UnsolicitedFramesGoOutThroughTheFaults) {
    Session s({.junk = true});
    s.session().sendUnsolicited(clearConductorTotals(s.device(), 3), t0);
    EXPECT_EQ(s.runUntil(t0, t0 + milliseconds(100)), hex("41 42 0D 5F 96 01 03 0D"));
}

}  // namespace
}  // namespace tarvik::sim::test
