#include "sim/faults.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

std::string verdicts(FaultConfig config, unsigned count) {
    Faults faults(config);
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        switch (faults.nextRequest()) {
            case Faults::Verdict::Answer:
                out += 'a';
                break;
            case Faults::Verdict::Drop:
                out += 'd';
                break;
            case Faults::Verdict::Refuse:
                out += 'r';
                break;
        }
    }
    return out;
}

TEST(Faults, DecidesTheFateOfEachRequest) {
    struct Case {
        const char* name;
        FaultConfig config;
        const char* expected;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
            faults.nextRequest();
            const auto hold = faults.holdBack();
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
            ASSERT_EQ(faults.nextRequest(), Faults::Verdict::Answer);
            std::string got;
            std::string labels;
            for (const Piece& piece : faults.shapeReply({frame(0x35, {n})})) {
                EXPECT_EQ(piece.completes, piece.bytes);
                got += (got.empty() ? "" : " ") + std::to_string(piece.bytes.at(3));
                labels += piece.label.front();
            }
            EXPECT_EQ(got, c.expected[n - 1u]) << "reply " << int(n);
            EXPECT_EQ(labels.front(), 'r');
        }
    }
}

TEST(Faults, FalseFramePricesEndEveryArticleReplyInAShortFrame) {
    auto device = deviceInService();
    plantFalseFrames(*device);
    for (unsigned n : {1u, 2u, 18u, 3000u}) {
        SCOPED_TRACE(n);
        const Bytes reply = ask(*device, frame(0x80, le16(n)));
        ASSERT_EQ(reply.size(), 44u);
        // The frame end of the price bytes, then the enter-service-mode reply of length 0.
        EXPECT_EQ(Bytes(reply.end() - 5, reply.end()), hex("0D 5F 00 00 0D"));
    }
}

TEST(Faults, ShapesRepliesIntoPieces) {
    const Bytes reply = hex("5F 30 01 05 0D");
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
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].bytes, hex(c.pieces[i].bytes)) << i;
            EXPECT_EQ(pieces[i].label, c.pieces[i].label) << i;
            EXPECT_EQ(pieces[i].completes, c.pieces[i].completes ? reply : Bytes{}) << i;
        }
    }
}

}  // namespace
}  // namespace tarvik::sim::test
