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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdicts(c.config, 12), c.expected);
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
