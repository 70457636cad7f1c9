/*
 * Checks the fault layer between a simulated device and its line through compact strings: a run of
 * requests goes in, and one letter, digit or byte string per request is compared with a table. The
 * tests that judge single requests first pass the request to nextRequest, which settles its fate
 * and moves the counters. What they ask next (holdBack, shapeReply, alterReply, forgets) concerns
 * that latest request. Because the counters live in the Faults object, the table tests build a new
 * one for each case. The test of planted prices asks a simulated device instead, and the one on
 * splitting calls shape with no request before it.
 */
#include "sim/faults.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// Turns a verdict into one character so that a whole run reads as a string. A restart is 'o'
// because 'r' stands for a refusal. The switch has no default, and a value outside the enumerators
// gives '?', which matches no expected string.
char verdictLetter(Faults::Verdict verdict) {
    switch (verdict) {
        case Faults::Verdict::Answer:
            return 'a';
        case Faults::Verdict::Drop:
            return 'd';
        case Faults::Verdict::Refuse:
            return 'r';
        case Faults::Verdict::RefusePending:
            return 'p';
        case Faults::Verdict::Restart:
            return 'o';
    }
    return '?';
}

// Keeps the parsed fields and the raw frame in step by building both from the same payload. The
// length is cut to one byte: the 40 bytes of an article write stay 40, while the 256 bytes of a
// logo chunk in the later tests give 0.
Request request(std::uint8_t code, const Bytes& payload) {
    return Request{code, static_cast<std::uint8_t>(payload.size()), payload, frame(code, payload)};
}

// Stands in where only the position of a request matters. It carries no payload and matches none
// of the patterns used below.
const Request kFlagRead = request(0x55, {});

// Runs identical requests through one Faults object, so the character at index i is the fate of
// request i + 1. Positions in the expected strings therefore count from 1, like the settings in
// FaultConfig.
std::string verdicts(FaultConfig config, unsigned count) {
    Faults faults(config);
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        out += verdictLetter(faults.nextRequest(kFlagRead));
    }
    return out;
}

// A chain of twelve requests, each re-sent once: line 1 twice, line 2 twice, article 5 twice,
// article 261 (bytes 05 01: little-endian), logo chunk 3 twice, the flag write twice and a
// read of line 1.
std::vector<Request> chain() {
    // Fills the record behind the number: a 0x35 payload comes to 1 + 38 = 39 bytes and a 0x85
    // payload to 2 + 38 = 40.
    const Bytes tail(38, 0);
    return {request(0x35, concat({{1}, tail})),
            request(0x35, concat({{1}, tail})),
            request(0x35, concat({{2}, tail})),
            request(0x35, concat({{2}, tail})),
            request(0x85, concat({le16(5), tail})),
            request(0x85, concat({le16(5), tail})),
            request(0x85, concat({le16(261), tail})),
            request(0xD3, Bytes(255, 0)),
            request(0xD3, Bytes(255, 0)),
            request(0x50, {0xCC}),
            request(0x50, {0xCC}),
            request(0x30, {1})};
}

// Reads a pattern as text: a hex code, then optionally ':' with a decimal number and 'x' with a
// count. "35:2x3" means three matches of code 0x35 for number 2, and without a count a pattern is
// used up after one match.
RequestPattern pattern(const char* text) {
    const auto parsed = parseRequestPattern(text);
    // EXPECT and not ASSERT, since ASSERT returns without a value and so compiles only in void
    // functions. A text that fails to parse marks the test as failed and goes on with a default
    // pattern.
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(RequestPattern{});
}

TEST(Faults, DecidesTheFateOfEachRequest) {
    struct Case {
        const char* name;
        FaultConfig config;
        const char* expected;
    };
    // Both window bounds are inclusive: with every second from 5 to 10, request 5 counts as 1, so
    // 6, 8 and 10 are dropped. drop_first and restart_at ignore the window and count from the
    // first request. A restart doesn't reset the counting either: with drop 5, refuse 4 and
    // restart 5, request 8 is still refused, 10 dropped and 12 refused.
    const Case cases[] = {
        {"no faults", {}, "aaaaaaaaaaaa"},
        {"drop the first three", {.drop_first = 3}, "dddaaaaaaaaa"},
        {"drop every fourth", {.drop_every = 4}, "aaadaaadaaad"},
        {"refuse every third", {.refuse_every = 3}, "aaraaraaraar"},
        {"dropping wins over refusing", {.drop_every = 4, .refuse_every = 2}, "aradaradarad"},
        {"drop first and every fifth", {.drop_first = 2, .drop_every = 5}, "ddaadaaaadaa"},
        // The window counts its first request as the first.
        {"drop every second of the fifth to the tenth",
         {.drop_every = 2, .from = 5, .until = 10},
         "aaaaadadadaa"},
        {"refuse every third from the fourth on", {.refuse_every = 3, .from = 4}, "aaaaaraaraar"},
        {"drop first counts every request", {.drop_first = 2, .from = 5}, "ddaaaaaaaaaa"},
        // Switched off and on: the request gets no answer, whatever else was due.
        {"restart at the fifth", {.restart_at = 5}, "aaaaoaaaaaaa"},
        {"a restart wins over dropping",
         {.drop_every = 5, .refuse_every = 4, .restart_at = 5},
         "aaaroaaradar"},
        {"a restart counts every request", {.from = 3, .restart_at = 2}, "aoaaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One side is a std::string, so the text is compared and not two pointers. EXPECT lets the
        // remaining cases run after a mismatch.
        EXPECT_EQ(verdicts(c.config, 12), c.expected);
    }
}

// Which requests' replies are held back, as '.' (not) and 'h' (held).
TEST(Faults, HoldsBackTheChosenReplies) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        FaultConfig config;
        const char* expected;
    };
    // A pause length alone holds nothing back; pause_at or pause_every must choose a request.
    // Every second from the fourth counts request 4 as 1, so 5 and 7 are held. A request chosen by
    // position still reports its hold when it is dropped, unlike the pauses chosen by pattern
    // further down, which wait for a request that gets through.
    const Case cases[] = {
        {"no pause", {}, "........"},
        {"pause length only", {.pause = milliseconds(6500)}, "........"},
        {"the third", {.pause = milliseconds(6500), .pause_at = 3}, "..h....."},
        {"every third", {.pause = milliseconds(6500), .pause_every = 3}, "..h..h.."},
        {"every second from the fourth",
         {.pause = milliseconds(6500), .pause_every = 2, .from = 4},
         "....h.h."},
        {"a held request that is dropped",
         {.drop_every = 3, .pause = milliseconds(6500), .pause_at = 3},
         "..h....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults(c.config);
        std::string holds;
        for (int i = 0; i < 8; ++i) {
            // The verdict is left unread, as the call is here to move the count on; holdBack then
            // answers for this request.
            faults.nextRequest(kFlagRead);
            const auto hold = faults.holdBack();
            // A hold is either zero or the full configured pause, so the string of marks below
            // loses nothing by leaving out the length.
            EXPECT_TRUE(hold.count() == 0 || hold == c.config.pause) << i;
            holds += hold.count() > 0 ? 'h' : '.';
        }
        EXPECT_EQ(holds, c.expected);
    }
}

// The pieces that follow each of six answered requests, whose replies differ in their last
// byte: "1" for the reply alone, "1 1" for a copy, "3 2" for reply 3 and then a stale reply 2.
TEST(Faults, AddsCopiesAndStaleRepliesToTheChosenReplies) {
    struct Case {
        const char* name;
        FaultConfig config;
        std::vector<const char*> expected;
    };
    // A copy goes out before a stale reply, so reply 2 with both faults gives "2 2 1". The stale
    // one is the reply just before: reply 6 is followed by 5, even if 5 itself had nothing added.
    // duplicate together with duplicate_every still adds a single copy, and the window from 3 to 5
    // counts reply 3 as 1, so only reply 4 is copied.
    const Case cases[] = {
        {"none", {}, {"1", "2", "3", "4", "5", "6"}},
        {"copy every second", {.duplicate_every = 2}, {"1", "2 2", "3", "4 4", "5", "6 6"}},
        {"copy all",
         {.duplicate = true, .duplicate_every = 2},
         {"1 1", "2 2", "3 3", "4 4", "5 5", "6 6"}},
        {"stale every third", {.stale_every = 3}, {"1", "2", "3 2", "4", "5", "6 5"}},
        {"stale after the first has none before it",
         {.stale_every = 1},
         {"1", "2 1", "3 2", "4 3", "5 4", "6 5"}},
        {"copy every second of the third to the fifth",
         {.duplicate_every = 2, .from = 3, .until = 5},
         {"1", "2", "3", "4 4", "5", "6"}},
        {"both",
         {.duplicate_every = 2, .stale_every = 2},
         {"1", "2 2 1", "3", "4 4 3", "5", "6 6 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults(c.config);
        for (std::uint8_t n = 1; n <= 6; ++n) {
            // None of these configs loses or refuses a request, so another verdict would make the
            // pieces below meaningless and ends the test.
            ASSERT_EQ(faults.nextRequest(kFlagRead), Faults::Verdict::Answer);
            std::string got;
            std::string labels;
            for (const Piece& piece : faults.shapeReply({frame(0x35, {n})})) {
                // No case here splits frames, so every piece is a whole frame and completes
                // exactly its own bytes.
                EXPECT_EQ(piece.completes, piece.bytes);
                // Index 3 is the first payload byte, after the start byte, the code and the
                // length: 5F 35 01 05 0D yields 5, which tells the six replies apart.
                got += (got.empty() ? "" : " ") + std::to_string(piece.bytes.at(3));
                labels += piece.label.front();
            }
            // The cast to int makes the message print a number; a std::uint8_t would be written as
            // a character.
            EXPECT_EQ(got, c.expected[n - 1u]) << "reply " << int(n);
            // Whatever is added, the real reply must leave first, and its label "reply" starts
            // with 'r'.
            EXPECT_EQ(labels.front(), 'r');
        }
    }
}

// Over the chain: 'd' for a lost request, 'r' for one refused "try again", 'p' for one refused
// as while an amount is pending, and for one that reaches the device the number of frames its
// reply goes out as ('2' for a copy), or 'h' when it is held back.
TEST(Faults, ChoosesRequestsByCodeAndNumber) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        FaultConfig config;
        const char* expected;
    };
    // Patterns and counters overlap in fixed ways. Patterns 35:1 and 35x3 both count request 1,
    // hence three drops and not four. A request lost through drop_first uses up a drop pattern's
    // match too. Copies, pauses and refusals keep their match for a request that gets through, as
    // in "d2", "dh" and "dr". The pending refusal goes first and leaves the plain one its match,
    // so the flag writes give "pr". With drop_every 3, the dropped request 1 still counts, so 3,
    // 6, 9 and 12 follow.
    const Case cases[] = {
        {"no faults", {}, "111111111111"},
        {"drop line 1 once", {.drop_requests = {pattern("35:1")}}, "d11111111111"},
        {"drop any line write twice", {.drop_requests = {pattern("35x2")}}, "dd1111111111"},
        {"drop line 2 three times", {.drop_requests = {pattern("35:2x3")}}, "11dd11111111"},
        {"drop article 261", {.drop_requests = {pattern("85:261")}}, "111111d11111"},
        {"drop article 5 twice", {.drop_requests = {pattern("85:5x2")}}, "1111dd111111"},
        {"drop logo chunk 3", {.drop_requests = {pattern("d3")}}, "1111111d1111"},
        {"drop the flag write twice", {.drop_requests = {pattern("50x2")}}, "111111111dd1"},
        {"a read is not the write", {.drop_requests = {pattern("30:1")}}, "11111111111d"},
        {"each pattern counts its own matches",
         {.drop_requests = {pattern("35:1"), pattern("35x3")}},
         "ddd111111111"},
        {"a chosen drop counts arrivals lost otherwise",
         {.drop_first = 1, .drop_requests = {pattern("35:1")}},
         "d11111111111"},
        {"a chosen drop is counted by the every-N faults",
         {.drop_every = 3, .drop_requests = {pattern("35:1")}},
         "d1d11d11d11d"},
        {"copy line 2", {.copy_replies = {pattern("35:2")}}, "112111111111"},
        {"copy chunk 3 and the flag write",
         {.copy_replies = {pattern("d3"), pattern("50")}},
         "111111121211"},
        {"a copy waits for a reply",
         {.drop_requests = {pattern("35:1")}, .copy_replies = {pattern("35:1")}},
         "d21111111111"},
        {"two patterns copy once",
         {.copy_replies = {pattern("85"), pattern("85:5")}},
         "111121111111"},
        {"pause article 5",
         {.pause = milliseconds(21000), .pause_requests = {pattern("85:5")}},
         "1111h1111111"},
        {"pause four line writes",
         {.pause = milliseconds(21000), .pause_requests = {pattern("35x4")}},
         "hhhh11111111"},
        {"a pause waits for a request not lost",
         {.pause = milliseconds(21000),
          .drop_requests = {pattern("35:1")},
          .pause_requests = {pattern("35:1")}},
         "dh1111111111"},
        {"refuse line 2 twice", {.refuse_requests = {pattern("35:2x2")}}, "11rr11111111"},
        {"refuse article 5, pending", {.pending_refusals = {pattern("85:5")}}, "1111p1111111"},
        {"a refusal waits for a request not lost",
         {.drop_requests = {pattern("35:1")}, .refuse_requests = {pattern("35:1")}},
         "dr1111111111"},
        {"the pending refusal wins",
         {.refuse_requests = {pattern("50")}, .pending_refusals = {pattern("50")}},
         "111111111pr1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults(c.config);
        std::string got;
        for (const Request& r : chain()) {
            const Faults::Verdict verdict = faults.nextRequest(r);
            if (verdict != Faults::Verdict::Answer) {
                // Anything other than a drop or a plain refusal is shown as 'p'. That is enough
                // here because no case sets restart_at; a restart would need a letter of its own.
                got += verdict == Faults::Verdict::Drop     ? 'd'
                       : verdict == Faults::Verdict::Refuse ? 'r'
                                                            : 'p';
                continue;
            }
            // Only the number of pieces counts, so an empty payload will do. With no split
            // configured, one piece is one frame: 1 for the reply, 2 with a copy.
            const std::size_t pieces = faults.shapeReply({frame(r.code, {})}).size();
            got += faults.holdBack().count() > 0 ? 'h' : static_cast<char>('0' + pieces);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// The device's reply to each request, as the faults pass it on.
TEST(Faults, GivesTheChosenAcksAnotherForm) {
    // The first payload byte is the record number that the acks below repeat: 3 for the line, 4
    // for the conductor. The article number takes two bytes, low byte first.
    const Bytes line = concat({{3}, Bytes(38, 0)});
    const Bytes conductor = concat({{4}, Bytes(38, 0)});
    const Bytes article = concat({le16(7), Bytes(38, 0)});
    // reply is what the device would answer to sent, and expected is the same frame after
    // alterReply, both as hex text.
    struct Case {
        const char* name;
        FaultConfig config;
        Request sent;
        const char* reply;
        const char* expected;
    };
    // An altered ack stays a well-formed frame: None removes the payload and sets the length to 0,
    // while Zero keeps length 1 and clears the byte. The article ack names the next article, high
    // byte first, so article 300 is acked with 01 2D (301) and asked for again with 01 2C (300). A
    // chunk's ack carries the code of the next chunk: leading past 5 turns D5 into D6, and past 15
    // turns DF into 50, the reply that ends the logo. Refusals keep their bytes in every mode
    // tried.
    const Case cases[] = {
        {"line ack as it is", {}, request(0x35, line), "5F 35 01 03 0D", "5F 35 01 03 0D"},
        {"line ack without payload",
         {.ack_payload = AckPayload::None},
         request(0x35, line),
         "5F 35 01 03 0D",
         "5F 35 00 0D"},
        {"line ack naming 0",
         {.ack_payload = AckPayload::Zero},
         request(0x35, line),
         "5F 35 01 03 0D",
         "5F 35 01 00 0D"},
        {"conductor ack without payload",
         {.ack_payload = AckPayload::None},
         request(0x95, conductor),
         "5F 95 01 04 0D",
         "5F 95 00 0D"},
        {"conductor ack naming 0",
         {.ack_payload = AckPayload::Zero},
         request(0x95, conductor),
         "5F 95 01 04 0D",
         "5F 95 01 00 0D"},
        {"flag ack without payload",
         {.ack_payload = AckPayload::None},
         request(0x50, {0xCC}),
         "5F 50 01 CC 0D",
         "5F 50 00 0D"},
        {"flag ack naming 0",
         {.ack_payload = AckPayload::Zero},
         request(0x50, {0x33}),
         "5F 50 01 33 0D",
         "5F 50 01 00 0D"},
        {"a refusal stays",
         {.ack_payload = AckPayload::None},
         request(0x35, line),
         "5F FD 02 54 41 0D",
         "5F FD 02 54 41 0D"},
        {"the last chunk's reply is no flag ack",
         {.ack_payload = AckPayload::Zero},
         request(0xDF, Bytes(255, 0)),
         "5F 50 00 0D",
         "5F 50 00 0D"},
        {"a read stays",
         {.ack_payload = AckPayload::Zero},
         request(0x55, {}),
         "5F 55 01 CC 0D",
         "5F 55 01 CC 0D"},
        {"article ack as it is",
         {},
         request(0x85, article),
         "5F 85 02 00 08 0D",
         "5F 85 02 00 08 0D"},
        {"article asked for again",
         {.ask_again = {RequestPattern{0x85, 7, 1}}},
         request(0x85, article),
         "5F 85 02 00 08 0D",
         "5F 85 02 00 07 0D"},
        {"another article asked for again",
         {.ask_again = {RequestPattern{0x85, 300, 1}}},
         request(0x85, concat({le16(300), Bytes(38, 0)})),
         "5F 85 02 01 2D 0D",
         "5F 85 02 01 2C 0D"},
        {"line read with line number 0",
         {.company_line_number_zero = true},
         request(0x30, {3}),
         "5F 30 04 03 41 42 43 0D",
         "5F 30 04 00 41 42 43 0D"},
        {"line number 0 leaves the line write's ack",
         {.company_line_number_zero = true},
         request(0x35, line),
         "5F 35 01 03 0D",
         "5F 35 01 03 0D"},
        {"line number 0 leaves a refused read",
         {.company_line_number_zero = true},
         request(0x30, {3}),
         "5F F5 02 54 41 0D",
         "5F F5 02 54 41 0D"},
        {"ack payload leaves the article ack",
         {.ack_payload = AckPayload::None},
         request(0x85, article),
         "5F 85 02 00 08 0D",
         "5F 85 02 00 08 0D"},
        {"chunk 4's ack led past chunk 5",
         {.lead_past_chunks = {{5}}},
         request(0xD4, Bytes(256, 0)),
         "5F D5 00 0D",
         "5F D6 00 0D"},
        {"chunk 14's ack led past the last chunk",
         {.lead_past_chunks = {{15}}},
         request(0xDE, Bytes(256, 0)),
         "5F DF 00 0D",
         "5F 50 00 0D"},
        {"another chunk's ack stays",
         {.lead_past_chunks = {{5}}},
         request(0xD5, Bytes(256, 0)),
         "5F D6 00 0D",
         "5F D6 00 0D"},
        {"a refused chunk stays refused",
         {.lead_past_chunks = {{5}}},
         request(0xD4, Bytes(256, 0)),
         "5F F5 02 54 41 0D",
         "5F F5 02 54 41 0D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults(c.config);
        // alterReply needs the request as well as the reply: code 50 is a flag ack after a flag
        // write, but the end of the logo after chunk 15, where it must stay.
        ASSERT_EQ(faults.nextRequest(c.sent), Faults::Verdict::Answer);
        std::vector<Bytes> frames{hex(c.reply)};
        // The frames are changed in place, and the returned note says what was done.
        const std::string note = faults.alterReply(frames);
        // Comparing whole vectors also checks that no frame was added or removed.
        EXPECT_EQ(frames, std::vector<Bytes>{hex(c.expected)});
        // The note must be empty exactly when the reply is unchanged. Wrapping one side in
        // std::string compares the text, which works because both columns are written in the same
        // hex form.
        EXPECT_EQ(note.empty(), std::string(c.reply) == c.expected) << note;
    }
}

// A printer that acks with the record it stored: the ack of each write is the request frame
// itself; other replies stay.
TEST(Faults, AcksWithTheStoredRecord) {
    // The text and its filling make 38 bytes in both records (6 + 32 and 4 + 34), so the payloads
    // are 39 bytes long. The fillings differ, 0 and 0xFF, which shows that they come back as sent.
    const Request line = request(0x35, concat({{3}, cp1251("Linija"), Bytes(32, 0)}));
    const Request conductor = request(0x95, concat({{4}, cp1251("Pera"), Bytes(34, 0xFF)}));
    const Request clock = request(0x65, hex("00 00 0C 02 16 0C 1A"));
    const Request flag = request(0x50, {0x33});
    const Request article = request(0x85, concat({le16(7), Bytes(38, 0)}));
    struct Case {
        const char* name;
        Request sent;
        Bytes reply;
        Bytes expected;
    };
    // The expected frame is the raw request, so even the clock's ack, which has no payload of its
    // own, grows to the full record. An article write is left out of this mode and keeps its
    // two-byte ack.
    const Case cases[] = {
        {"line write", line, hex("5F 35 01 03 0D"), line.raw},
        {"conductor write", conductor, hex("5F 95 01 04 0D"), conductor.raw},
        {"clock set", clock, hex("5F 65 00 0D"), clock.raw},
        {"flag write", flag, hex("5F 50 01 33 0D"), flag.raw},
        {"a refusal stays", line, kTryAgain, kTryAgain},
        {"the article ack stays", article, hex("5F 85 02 00 08 0D"), hex("5F 85 02 00 08 0D")},
        {"a read stays", request(0x55, {}), hex("5F 55 01 CC 0D"), hex("5F 55 01 CC 0D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults({.ack_payload = AckPayload::Record});
        ASSERT_EQ(faults.nextRequest(c.sent), Faults::Verdict::Answer);
        std::vector<Bytes> frames{c.reply};
        const std::string note = faults.alterReply(frames);
        EXPECT_EQ(frames, std::vector<Bytes>{c.expected});
        // For the flag write, the record and the ordinary ack are the same five bytes, 5F 50 01 33
        // 0D, so nothing changes and the note stays empty.
        EXPECT_EQ(note.empty(), c.reply == c.expected) << note;
    }
}

// Over the chain, each request answered by its ack (a refusal for 'r'): 'f' for an ack whose
// write is to be forgotten, '1' for one stored.
TEST(Faults, ForgetsTheChosenWritesTheTimesTheyAreAcked) {
    struct Case {
        const char* name;
        FaultConfig config;
        const char* expected;
    };
    const Case cases[] = {
        {"no faults", {}, "111111111111"},
        {"line 1 once", {.forget_writes = {pattern("35:1")}}, "f11111111111"},
        {"any line write twice", {.forget_writes = {pattern("35x2")}}, "ff1111111111"},
        {"article 261", {.forget_writes = {pattern("85:261")}}, "111111f11111"},
        {"logo chunk 3", {.forget_writes = {pattern("d3")}}, "1111111f1111"},
        {"the flag write twice", {.forget_writes = {pattern("50x2")}}, "111111111ff1"},
        {"a lost write is not counted",
         {.drop_requests = {pattern("35:1")}, .forget_writes = {pattern("35:1")}},
         "df1111111111"},
        {"a refused write is not counted",
         {.refuse_every = 1, .until = 1, .forget_writes = {pattern("35:1")}},
         "rf1111111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults(c.config);
        std::string got;
        for (const Request& r : chain()) {
            const Faults::Verdict verdict = faults.nextRequest(r);
            // A lost write gets no ack, so there is nothing to pass to forgets.
            if (verdict == Faults::Verdict::Drop) {
                got += 'd';
                continue;
            }
            // A logo chunk's ack names the next chunk.
            const auto ack_code = static_cast<std::uint8_t>(r.code == 0xD3 ? 0xD4 : r.code);
            const bool refused = verdict == Faults::Verdict::Refuse;
            const bool due = faults.mayForget();
            // The decision is made from the reply and not from the request alone: the same write
            // counts when its ack is passed in, and not when the refusal is.
            const bool forgets = faults.forgets({refused ? kTryAgain : frame(ack_code, {})});
            // mayForget is the early answer, given before the reply is known. It may say yes to a
            // write that is then refused, but a write that is forgotten must have been announced
            // by it.
            EXPECT_TRUE(due || !forgets);
            got += refused ? 'r' : forgets ? 'f' : '1';
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Article 7 asked for again twice: the third write of it is answered with article 8.
TEST(Faults, AsksForAnArticleAgainTheChosenTimes) {
    // The fields are code, number and times, so the first two writes of article 7 are answered
    // with 7 and the third passes unchanged. Article 8 doesn't match and is acked with 9.
    Faults faults({.ask_again = {RequestPattern{0x85, 7, 2}}});
    const Request seven = request(0x85, concat({le16(7), Bytes(38, 0)}));
    const Request eight = request(0x85, concat({le16(8), Bytes(38, 0)}));
    const std::pair<const Request*, const char*> steps[] = {
        {&seven, "5F 85 02 00 07 0D"},
        {&seven, "5F 85 02 00 07 0D"},
        {&seven, "5F 85 02 00 08 0D"},
        {&eight, "5F 85 02 00 09 0D"},
    };
    for (const auto& [r, expected] : steps) {
        faults.nextRequest(*r);
        // Builds the device's regular ack, the article number plus one: 7 becomes 00 08. The high
        // byte is fixed at 0, so steps added here need article numbers below 255.
        std::vector<Bytes> frames{
            frame(0x85, {0x00, static_cast<std::uint8_t>(readLe16(r->payload, 0) + 1)})};
        faults.alterReply(frames);
        EXPECT_EQ(frames.front(), hex(expected));
    }
}

// Three logo writes, each led by the acks as the tool is led: the chunks sent, in hex digits, a
// refused chunk sent again. Only a regular ack counts as the device asking for a chunk.
TEST(Faults, LeadsTheLogoWritePastTheChosenChunks) {
    const char* const whole = "0123456789abcdef";
    struct Case {
        const char* name;
        FaultConfig config;
        std::vector<const char*> expected;
    };
    // An entry holds the chunk, the time it is named from which the entry applies, and how many
    // times it applies. {5} works every time, {5, 2, 1} on the second time only, and {1, 2, 0}
    // from the second on without a limit. Past 14 and 15 together, chunk 13's ack already ends the
    // write. In the last case, request 5 is chunk 4 and is refused; its second try gets the
    // regular ack, and that is the first time 5 is named.
    const Case cases[] = {
        {"no faults", {}, {whole, whole, whole}},
        {"past 5 every time",
         {.lead_past_chunks = {{5}}},
         {"012346789abcdef", "012346789abcdef", "012346789abcdef"}},
        {"past 5 once", {.lead_past_chunks = {{5, 1, 1}}}, {"012346789abcdef", whole, whole}},
        {"past 5 on the second write only",
         {.lead_past_chunks = {{5, 2, 1}}},
         {whole, "012346789abcdef", whole}},
        {"past 1 from the second write on",
         {.lead_past_chunks = {{1, 2, 0}}},
         {whole, "023456789abcdef", "023456789abcdef"}},
        {"past the last chunk",
         {.lead_past_chunks = {{15, 1, 1}}},
         {"0123456789abcde", whole, whole}},
        {"past 5 and 6 together",
         {.lead_past_chunks = {{5, 1, 1}, {6, 1, 1}}},
         {"01234789abcdef", whole, whole}},
        // Gone past 5, the device would name 6: the first time for 6, so the second write goes
        // past it.
        {"past 6 on the second time it would be named",
         {.lead_past_chunks = {{5, 1, 1}, {6, 2, 1}}},
         {"012346789abcdef", "012345789abcdef", whole}},
        {"past 14 and 15 together",
         {.lead_past_chunks = {{14}, {15}}},
         {"0123456789abcd", "0123456789abcd", "0123456789abcd"}},
        {"each entry counts on its own",
         {.lead_past_chunks = {{5, 1, 1}, {5, 3, 1}}},
         {"012346789abcdef", whole, "012346789abcdef"}},
        {"a refused chunk 4 does not count",
         {.refuse_every = 1, .from = 5, .until = 5, .lead_past_chunks = {{5, 1, 1}}},
         {"0123446789abcdef", whole, whole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faults faults(c.config);
        // All three writes share one Faults object, so the times a chunk was named carry over from
        // one write to the next.
        for (const char* expected : c.expected) {
            std::string sent;
            unsigned n = 0;
            // n is the chunk to send next, and 16 means finished. A refusal leaves n as it is, so
            // a config that refused every try would keep this loop running for good; the case
            // above refuses a single request.
            while (n < 16) {
                sent += "0123456789abcdef"[n];
                const auto code = static_cast<std::uint8_t>(0xD0 + n);
                const bool refused =
                    faults.nextRequest(request(code, Bytes(256, 0))) == Faults::Verdict::Refuse;
                // The device's own answer before any fault: a refusal, the code of the next chunk,
                // or 0x50 after chunk 15.
                std::vector<Bytes> frames{refused  ? kTryAgain
                                          : n < 15 ? frame(static_cast<std::uint8_t>(code + 1), {})
                                                   : frame(0x50, {})};
                const std::string note = faults.alterReply(frames);
                const std::uint8_t wanted = frames.front().at(1);
                // The note must be empty exactly when the answer was left alone. Chunk 15 needs
                // its own test, since its regular answer is 0x50 and not 0xDF + 1.
                EXPECT_EQ(note.empty(),
                          refused || wanted == code + 1 || (n == 15 && wanted == 0x50))
                    << note;
                if (!refused) {
                    // Follows the altered ack as the sender would: D6 after chunk 4 gives n = 6,
                    // so chunk 5 is skipped, and an 0x50 ends the write even if chunks remain.
                    n = wanted == 0x50 ? 16 : wanted - 0xD0u;
                }
            }
            EXPECT_EQ(sent, expected);
        }
    }
}

TEST(Faults, FalseFramePricesEndEveryArticleReplyInAShortFrame) {
    auto device = deviceInService();
    plantFalseFrames(*device);
    // 3000 is 0x0BB8, so the numbers tried include one that needs the high byte of the request.
    for (unsigned n : {1u, 2u, 18u, 3000u}) {
        SCOPED_TRACE(n);
        const Bytes reply = ask(*device, frame(0x80, le16(n)));
        // ASSERT, because the check below steps back five bytes from the end and needs a reply
        // that long.
        ASSERT_EQ(reply.size(), 44u);
        // The frame end of the price bytes, then the enter-service-mode reply of length 0.
        EXPECT_EQ(Bytes(reply.end() - 5, reply.end()), hex("0D 5F 00 00 0D"));
    }
}

TEST(Faults, ShapesRepliesIntoPieces) {
    const Bytes reply = hex("5F 30 01 05 0D");
    // The expected form of a piece. completes is only a flag here; the comparison turns it into
    // the whole frame or into no bytes.
    struct Piece_ {
        const char* bytes;
        const char* label;
        bool completes;
    };
    struct Case {
        const char* name;
        FaultConfig config;
        std::vector<Piece_> pieces;
    };
    // Frames are cut from the front and the last part takes what is left: 5 bytes in threes give 3
    // + 2. A split size above the frame length leaves it whole. Junk goes out once, ahead of the
    // reply and not again before the copy, while the copy is split just like the reply.
    const Case cases[] = {
        {"whole", {}, {{"5F 30 01 05 0D", "reply", true}}},
        {"split in twos",
         {.split = 2},
         {{"5F 30", "reply", false}, {"01 05", "reply", false}, {"0D", "reply", true}}},
        {"split larger than the frame", {.split = 100}, {{"5F 30 01 05 0D", "reply", true}}},
        {"junk first",
         {.junk = true},
         {{"41 42 0D", "junk", false}, {"5F 30 01 05 0D", "reply", true}}},
        {"twice",
         {.duplicate = true},
         {{"5F 30 01 05 0D", "reply", true}, {"5F 30 01 05 0D", "copy", true}}},
        {"everything",
         {.split = 3, .junk = true, .duplicate = true},
         {{"41 42 0D", "junk", false},
          {"5F 30 01", "reply", false},
          {"05 0D", "reply", true},
          {"5F 30 01", "copy", false},
          {"05 0D", "copy", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = Faults(c.config).shape({reply});
        // The loop indexes both lists with the same i, so a different count must end the test
        // first.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].bytes, hex(c.pieces[i].bytes)) << i;
            EXPECT_EQ(pieces[i].label, c.pieces[i].label) << i;
            // The piece that ends a frame carries the entire frame and not just its own bytes: "05
            // 0D" completes 5F 30 01 05 0D. Earlier parts and junk carry nothing.
            EXPECT_EQ(pieces[i].completes, c.pieces[i].completes ? reply : Bytes{}) << i;
        }
    }
}

}  // namespace
}  // namespace tarvik::sim::test
