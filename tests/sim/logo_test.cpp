/*
 * Exercises the logo records both through a simulated device, with whole request frames, and
 * directly on LogoRecord. The helpers build chunk frames and recognisable dot data, so a test can
 * write a chunk, read it back and compare it byte for byte. Each test starts from a new device or
 * record, so chunks and the print flag never carry over between tests.
 */
#include "sim/records/logo.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// The length byte is 0xFF although 256 dot bytes follow, so a whole frame takes 3 + 256 + 1 = 260
// bytes. With n from 0 to 15 the code runs from 0xD0 to 0xDF.
Bytes chunkWrite(unsigned n, const Bytes& dots) {
    return concat({{0x5F, static_cast<std::uint8_t>(0xD0 + n), 0xFF}, dots, {0x0D}});
}

Bytes chunkRead(unsigned n) {
    return {0x5F, static_cast<std::uint8_t>(0xE0 + n), 0x00, 0x0D};
}

// Multiplying by 7 modulo 256 makes each byte value occur once per chunk, including 0x5F and 0x0D,
// so framing bytes inside the data are covered too. The n * 31 shift gives each of the 16 chunks
// different data, which exposes a chunk stored in the wrong place.
Bytes pattern(unsigned n) {
    Bytes dots(256);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        dots[i] = static_cast<std::uint8_t>(i * 7 + n * 31);
    }
    return dots;
}

TEST(Logo, WriteChainNamesTheNextChunkThenTakesTheFlag) {
    auto device = deviceInService();
    for (unsigned n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        const Bytes reply = ask(*device, chunkWrite(n, pattern(n)));
        // After chunk 14 the device names 0xDF; after chunk 15 it names 0x50, the flag write.
        const std::uint8_t wanted = n < 15 ? static_cast<std::uint8_t>(0xD1 + n) : 0x50;
        EXPECT_EQ(reply, frame(wanted, {}));
    }
    EXPECT_EQ(ask(*device, hex("5F 50 01 33 0D")), hex("5F 50 01 33 0D"));
    EXPECT_EQ(ask(*device, hex("5F 55 00 0D")), hex("5F 55 01 33 0D"));
}

TEST(Logo, WrittenChunksReadBackAsLongFrames) {
    auto device = deviceInService();
    for (unsigned n = 0; n < 16; ++n) {
        ask(*device, chunkWrite(n, pattern(n)));
    }
    for (unsigned n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        const Bytes reply = ask(*device, chunkRead(n));
        ASSERT_EQ(reply.size(), 260u);
        EXPECT_EQ(reply[1], 0xE0 + n);
        EXPECT_EQ(reply[2], 0xFF);
        EXPECT_EQ(Bytes(reply.begin() + 3, reply.end() - 1), pattern(n));
        EXPECT_EQ(reply.back(), 0x0D);
    }
}

TEST(Logo, TheDeviceAsksForTheChunkAfterTheOneItGot) {
    // Whatever chunk arrives, the device asks for the one after it; a chunk sent again (after a
    // lost reply) is simply taken again.
    auto device = deviceInService();
    EXPECT_EQ(ask(*device, chunkWrite(5, pattern(1))), hex("5F D6 00 0D"));
    EXPECT_EQ(ask(*device, chunkWrite(5, pattern(2))), hex("5F D6 00 0D"));
    EXPECT_EQ(payloadOf(ask(*device, chunkRead(5))).size(), 256u);
    EXPECT_EQ(Bytes(payloadOf(ask(*device, chunkRead(5)))), pattern(2));
}

TEST(Logo, PrintFlagTakesOnlyItsTwoValues) {
    struct Case {
        const char* request;
        const char* reply;
        const char* flag_after;
    };
    const Case cases[] = {
        {"5F 50 01 CC 0D", "5F 50 01 CC 0D", "5F 55 01 CC 0D"},
        {"5F 50 01 33 0D", "5F 50 01 33 0D", "5F 55 01 33 0D"},
        {"5F 50 01 01 0D", "5F F5 02 54 41 0D", "5F 55 01 CC 0D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // A new device for each case makes the refused value 01 leave CC in place, not a flag set
        // by an earlier case.
        auto device = deviceInService();  // the sample logo is printed
        EXPECT_EQ(ask(*device, hex(c.request)), hex(c.reply));
        EXPECT_EQ(ask(*device, hex("5F 55 00 0D")), hex(c.flag_after));
    }
}

TEST(Logo, DotsMapToChunkBytesMostSignificantBitLeft) {
    LogoRecord logo;
    logo.setDot(0, 0, true);
    logo.setDot(255, 127, true);
    // Row 10 is 8 * 1 + 2 and column 9 is 8 * 1 + 1, so the mask is 0x80 >> 1 = 0x40.
    logo.setDot(9, 10, true);  // chunk 1, row 2, byte 1, bit 6
    EXPECT_EQ(logo.chunk(0)[0], 0x80);
    EXPECT_EQ(logo.chunk(15)[255], 0x01);
    EXPECT_EQ(logo.chunk(1)[2 * 32 + 1], 0x40);
    EXPECT_TRUE(logo.dot(9, 10));
    logo.setDot(9, 10, false);
    EXPECT_FALSE(logo.dot(9, 10));
}

}  // namespace
}  // namespace tarvik::sim::test
