/*
 * Checks that a device's state survives being turned into text and loaded into another device, in
 * memory and through a file, and that malformed text is reported by line. The round trips start
 * from a device with sample data and load into a blank one, so equal replies can only come from
 * the text. Replies are compared with the reads listed by everyRead(). The remaining tests pin
 * down the format itself: a key, an optional index and hex data on each line.
 */
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "sim/records/clock.h"
#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// Read requests that together show every record's state.
std::vector<Bytes> everyRead() {
    std::vector<Bytes> reads = {hex("5F 55 00 0D"), hex("5F 60 00 0D"), hex("5F 70 00 00 0D"),
                                hex("5F C1 00 0D")};
    for (unsigned n = 1; n <= 20; ++n) {
        reads.push_back(frame(0x30, {static_cast<std::uint8_t>(n)}));
    }
    for (unsigned n = 0; n < 16; ++n) {
        reads.push_back({0x5F, static_cast<std::uint8_t>(0xE0 + n), 0, 0x0D});
    }
    for (unsigned n = 1; n <= 9; ++n) {
        reads.push_back(frame(0x90, {static_cast<std::uint8_t>(n)}));
        reads.push_back(frame(0x91, {static_cast<std::uint8_t>(n)}));
    }
    // Steps of 7 give 1, 8, 15 up to 2997, which is 429 numbers with four reads each. Numbers in
    // between, such as article 77, are not asked; a difference there shows only where the state
    // texts are compared.
    for (unsigned n = 1; n <= 3000; n += 7) {
        reads.push_back(frame(0x80, le16(n)));
        reads.push_back(frame(0x81, le16(n)));
        reads.push_back(frame(0xA1, le16(n)));
        reads.push_back(frame(0xB1, le16(n)));
    }
    return reads;
}

// The fatal assertion leaves only this function: the first differing reply ends the comparison,
// and the calling test goes on after it.
void expectSameReplies(Device& a, Device& b) {
    for (const Bytes& r : everyRead()) {
        ASSERT_EQ(ask(a, r), ask(b, r)) << "for " << toHex(r);
    }
}

TEST(StateFile, ABlankDeviceLoadedWithTheStateAnswersAsTheOriginal) {
    auto original = deviceInService();
    // Change a few records first, the clock among them.
    ask(*original, frame(0x35, concat({{2}, cp1251("Promenjena adresa"), Bytes(21, 0)})));
    ask(*original,
        frame(0x85,
              concat({le16(77), cp1251("Nova karta"), Bytes(22, 0), {0, 4}, hex("10 27 00 00")})));
    ask(*original, hex("5F 65 07 00 00 0C 00 01 01 1F 0D"));
    // Built by hand because a chunk has 256 bytes under the length byte FF, which frame() can't
    // express.
    ask(*original, concat({hex("5F D4 FF"), Bytes(256, 0xA5), hex("0D")}));
    clearConductorTotals(*original, 2);

    const std::string text = stateText(*original);
    auto loaded = deviceInService(Contents::Blank);
    // An empty string means success; otherwise the text names the bad line.
    EXPECT_EQ(applyStateText(*loaded, text), "");
    // Writing the loaded state out again must give the same text, which also covers entries that
    // the sampled reads pass over.
    EXPECT_EQ(stateText(*loaded), text);
    expectSameReplies(*original, *loaded);
}

TEST(StateFile, SavesAndLoadsThroughAFile) {
    // The process number in the name keeps test runs going on at the same time from overwriting
    // each other's file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tarvik-sim-state-" + std::to_string(::getpid()) + ".txt");
    auto original = deviceInService();
    std::string error;
    ASSERT_TRUE(saveState(*original, path.string(), error)) << error;
    auto loaded = deviceInService(Contents::Blank);
    ASSERT_TRUE(loadState(*loaded, path.string(), error)) << error;
    expectSameReplies(*original, *loaded);
    std::filesystem::remove(path);
    // With the file gone, loading has to report failure instead of passing for an empty state.
    EXPECT_FALSE(loadState(*loaded, path.string(), error));
}

TEST(StateFile, CommentsAndBlankLinesAreIgnored) {
    auto device = deviceInService(Contents::Blank);
    // Covers an empty line, a line of spaces and a line ending in CR LF. The company entry has 38
    // bytes of data, as the line number stands in the index; the reply below puts it in front
    // again.
    const std::string text =
        "# a comment\n\n   \nlogo.flag CC\r\ncompany 3 " + toHex(Bytes(38, 0x41), "") + "\n";
    EXPECT_EQ(applyStateText(*device, text), "");
    EXPECT_EQ(ask(*device, hex("5F 55 00 0D")), hex("5F 55 01 CC 0D"));
    EXPECT_EQ(payloadOf(ask(*device, hex("5F 30 01 03 0D"))), concat({{3}, Bytes(38, 0x41)}));
}

TEST(StateFile, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* name;
        std::string line;
        const char* error;
    };
    // "Not a state entry" stands for lines that can't be split into key, index and data. "Bad ...
    // entry" stands for lines that split well but whose content doesn't fit the record: in the
    // totals case the index is 3 while the data begins with number 2.
    const Case cases[] = {
        {"unknown record", "printer 1 00", "line 2: no record named printer"},
        {"odd hex", "logo.flag C", "line 2: not a state entry"},
        {"no data", "logo.flag", "line 2: not a state entry"},
        {"bad index", "company x 00", "line 2: not a state entry"},
        {"wrong size", "logo.flag CCCC", "line 2: bad logo.flag entry"},
        {"line out of range", "company 21 " + toHex(Bytes(38, 0), ""), "line 2: bad company entry"},
        {"number differs from index", "totals 3 0200000000000000", "line 2: bad totals entry"},
        {"unknown sub-key", "clock.speed 00", "line 2: bad clock.speed entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = deviceInService(Contents::Blank);
        EXPECT_EQ(applyStateText(*device, "logo.flag 33\n" + c.line + "\n"), c.error);
    }
}

TEST(StateParser, SplitsKeyIndexAndData) {
    const auto with_index = parseStateLine("ticket 12 0C00");
    ASSERT_TRUE(with_index);
    EXPECT_EQ(with_index->key, "ticket");
    EXPECT_EQ(with_index->index, 12u);
    EXPECT_EQ(with_index->data, hex("0C 00"));
    // A tab separates as well as a space, and with two words the second is data, not an index.
    const auto without = parseStateLine("tax\t00FF");
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->index);
    EXPECT_FALSE(parseStateLine("a b c d"));
}

}  // namespace
}  // namespace tarvik::sim::test
