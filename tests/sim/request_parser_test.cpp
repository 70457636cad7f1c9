/*
 * Drives a RequestParser with whole frames, single bytes, damaged input and random streams, and
 * checks which requests come out, at which byte, and what is handed back as skipped. The table
 * from allShapes() feeds the tests for whole and byte-by-byte input and supplies the frames of the
 * random stream at the end. A parser keeps unfinished bytes between calls of feed(), so each case
 * starts with a new parser and no leftovers can reach the next one. The last test compares two
 * parsers on one stream: one fed byte by byte gives the expected requests, the other is fed as
 * bytesNeeded() directs.
 */
#include "sim/request_parser.h"

#include <gtest/gtest.h>

#include <random>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

struct Shape {
    const char* name;
    Bytes frame;
    // Kept apart from payload_size because the two differ for some requests: the tax read sends 0
    // with 1 payload byte, the tax write 45 with 46, and a logo chunk write 255 with 256.
    std::uint8_t length_byte;
    std::size_t payload_size;
};

Bytes filled(std::size_t n, std::uint8_t value) {
    return Bytes(n, value);
}

// Every request the tool sends, in the shape it sends it.
std::vector<Shape> allShapes() {
    // frame() writes the payload size as the length byte, so it serves only for shapes where both
    // agree. The tax write needs 45 over 46 bytes and is put together by hand.
    std::vector<Shape> shapes = {
        {"enter", hex("5F 00 02 54 41 0D"), 2, 2},
        {"leave", hex("5F 10 00 0D"), 0, 0},
        {"company read", hex("5F 30 01 07 0D"), 1, 1},
        {"company write", frame(0x35, concat({{3}, filled(38, 0x41)})), 39, 39},
        {"logo flag read", hex("5F 55 00 0D"), 0, 0},
        {"logo flag write", hex("5F 50 01 CC 0D"), 1, 1},
        {"clock read", hex("5F 60 00 0D"), 0, 0},
        {"clock set", hex("5F 65 07 1E 2D 12 00 15 0C 1A 0D"), 7, 7},
        {"tax read", hex("5F 70 00 00 0D"), 0, 1},
        {"tax write", concat({hex("5F 75 2D"), filled(46, 0x11), hex("0D")}), 45, 46},
        {"article read", hex("5F 80 02 01 00 0D"), 2, 2},
        {"article sales", hex("5F 81 02 B8 0B 0D"), 2, 2},
        {"article write", frame(0x85, concat({le16(9), filled(38, 0x42)})), 40, 40},
        {"conductor read", hex("5F 90 01 09 0D"), 1, 1},
        {"conductor totals", hex("5F 91 01 03 0D"), 1, 1},
        {"conductor write", frame(0x95, concat({{2}, filled(38, 0x43)})), 39, 39},
        {"daily report", hex("5F A1 02 2C 01 0D"), 2, 2},
        {"ticket", hex("5F B1 02 05 00 0D"), 2, 2},
        {"current state", hex("5F C1 00 0D"), 0, 0},
    };
    // The chunk number is added to the code: n = 15 reads with EF and writes with DF.
    for (unsigned n = 0; n < 16; ++n) {
        shapes.push_back(
            {"logo chunk read", {0x5F, static_cast<std::uint8_t>(0xE0 + n), 0, 0x0D}, 0, 0});
        // 3 header bytes, 256 payload bytes and the end byte make 260. The size 256 doesn't fit
        // the length byte, and frame() would turn it into 0.
        shapes.push_back({"logo chunk write",
                          concat({{0x5F, static_cast<std::uint8_t>(0xD0 + n), 0xFF},
                                  filled(256, static_cast<std::uint8_t>(n)),
                                  {0x0D}}),
                          255, 256});
    }
    return shapes;
}

TEST(RequestParser, TakesEveryRequestShapeWhole) {
    for (const Shape& s : allShapes()) {
        SCOPED_TRACE(s.name);
        RequestParser parser;
        const auto requests = parser.feed(s.frame);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].code, s.frame[1]);
        EXPECT_EQ(requests[0].length, s.length_byte);
        EXPECT_EQ(requests[0].payload.size(), s.payload_size);
        EXPECT_EQ(requests[0].raw, s.frame);
        // The payload is what lies between the three header bytes and the end byte: 5F 30 01 07 0D
        // gives just 07.
        EXPECT_EQ(Bytes(s.frame.begin() + 3, s.frame.end() - 1), requests[0].payload);
        EXPECT_FALSE(parser.hasPartialFrame());
        EXPECT_TRUE(parser.takeSkipped().empty());
    }
}

TEST(RequestParser, TakesEveryRequestShapeByteByByteOnlyAtItsLastByte) {
    for (const Shape& s : allShapes()) {
        SCOPED_TRACE(s.name);
        RequestParser parser;
        for (std::size_t i = 0; i + 1 < s.frame.size(); ++i) {
            // The payload of logo chunk 13 is 256 times 0D, so a parser that stopped at the first
            // end byte would fail here.
            ASSERT_TRUE(parser.feed(ByteView(&s.frame[i], 1)).empty()) << "early at byte " << i;
        }
        const auto last = parser.feed(ByteView(&s.frame.back(), 1));
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].raw, s.frame);
    }
}

TEST(RequestParser, PayloadMayHoldStartAndEndBytes) {
    // A company line whose text is "_\r_\r": the frame's end is found by its size.
    Bytes line = concat({{1}, hex("5F 0D 5F 0D"), filled(34, 0)});
    // 1 + 4 + 34 bytes make the 39 of a company write, so the length byte is right and only the
    // content could mislead the parser.
    const Bytes f = frame(0x35, line);
    RequestParser parser;
    const auto requests = parser.feed(f);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].payload, line);
}

TEST(RequestParser, SkipsGarbageBeforeAFrame) {
    struct Case {
        const char* name;
        Bytes garbage;
    };
    // The cases go wrong at different places: before any start byte, at the code, at the length
    // byte or only at the end byte.
    const Case cases[] = {
        {"junk text", hex("41 42 0D")},
        {"lone start byte", hex("5F")},
        {"unknown code", hex("5F 42 00 0D")},
        {"refusal code", hex("5F F5 02 54 41")},
        {"wrong length byte", hex("5F 30 05 01")},
        {"wrong end byte", hex("5F 30 01 01 0E")},
        {"short tax read", hex("5F 70 00 0D")},  // the tax read has a fifth byte
        {"start bytes", hex("5F 5F 5F")},
    };
    const Bytes wanted = hex("5F 30 01 02 0D");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestParser parser;
        // The garbage can run into the wanted frame. After 5F 70 00 0D the fifth byte should be 0D
        // but is the 5F that opens the wanted frame, so giving up the candidate must not use up
        // that byte.
        const auto requests = parser.feed(concat({c.garbage, wanted}));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].raw, wanted);
        // Exactly the garbage, in its order: no byte of a rejected candidate may vanish and none
        // of the good frame may be counted as skipped.
        EXPECT_EQ(parser.takeSkipped(), c.garbage);
    }
}

TEST(RequestParser, FindsAFrameInsideARejectedCandidate) {
    // A header that looks like a company write, whose 43rd byte is not the end byte: the leave
    // request hidden in its body is found once the candidate is given up.
    Bytes body = concat(
        {hex("5F 35 27"), filled(10, 0x20), hex("5F 10 00 0D"), filled(25, 0x20), hex("77")});
    // The length byte 27 is 39, so the candidate spans 39 + 4 = 43 bytes. With fewer, the parser
    // would still be waiting for its end and the inner request would not come out.
    ASSERT_EQ(body.size(), 43u);
    RequestParser parser;
    const auto requests = parser.feed(body);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].raw, hex("5F 10 00 0D"));
}

TEST(RequestParser, RefusesRequestsOfAnotherShape) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // In the first case the length byte FF announces 256 payload bytes but 255 follow, so the
    // closing 0D lands in the place of the last payload byte.
    const Case cases[] = {
        {"logo chunk write of 259 bytes", concat({hex("5F D0 FF"), filled(255, 0), hex("0D")})},
        {"tax write with length byte 46", concat({hex("5F 75 2E"), filled(46, 0), hex("0D")})},
        {"company read without line number", hex("5F 30 00 0D")},
        {"clock read with a payload byte", hex("5F 60 01 00 0D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestParser parser;
        // Shows only that no request comes out. A candidate that is still waiting for bytes passes
        // as well as a rejected one.
        EXPECT_TRUE(parser.feed(c.bytes).empty());
    }
}

TEST(RequestParser, ResetForgetsAHalfFrame) {
    RequestParser parser;
    EXPECT_TRUE(parser.feed(hex("5F 80 02 01")).empty());
    EXPECT_TRUE(parser.hasPartialFrame());
    parser.reset();
    EXPECT_FALSE(parser.hasPartialFrame());
    // The bytes held at the reset are not dropped silently; they turn up among the skipped ones.
    EXPECT_EQ(parser.takeSkipped(), hex("5F 80 02 01"));
    // The rest of the old frame is garbage now; the next whole frame is taken.
    const auto requests = parser.feed(hex("00 0D 5F C1 00 0D"));
    // Had the reset kept the half frame, 00 0D would have completed it as an article read and two
    // requests would come out.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, 0xC1);
}

TEST(RequestParser, BatchesOfBytesNeededNeverCompleteAFrameEarly) {
    // A stream of requests and garbage fed in batches of bytesNeeded() must give the same
    // requests as byte-by-byte feeding, and every request must end a batch.
    std::mt19937 rng(7);
    // The seed is fixed and the generator's raw output is used with a remainder, not through a
    // distribution, so the stream is the same on each run and with each standard library.
    const auto shapes = allShapes();
    Bytes stream;
    for (int i = 0; i < 400; ++i) {
        if (rng() % 3 == 0) {
            // Some of the junk is the beginning of a plausible frame, so the parser has to find
            // its way back in the middle of the frame that follows.
            const Bytes junk[] = {hex("41 42 0D"), hex("5F"), hex("5F 30 09"), hex("5F 60 00"),
                                  hex("0D 0D 5F 5F")};
            const Bytes& j = junk[rng() % std::size(junk)];
            stream.insert(stream.end(), j.begin(), j.end());
        }
        const Bytes& f = shapes[rng() % shapes.size()].frame;
        stream.insert(stream.end(), f.begin(), f.end());
    }

    RequestParser single;
    std::vector<Bytes> expected;
    for (std::uint8_t b : stream) {
        for (const Request& r : single.feed(ByteView(&b, 1))) {
            expected.push_back(r.raw);
        }
    }

    RequestParser batched;
    std::vector<Bytes> got;
    std::size_t at = 0;
    while (at < stream.size()) {
        // Asked again for each batch, since the answer depends on what the parser holds. The
        // minimum keeps the last batch inside the stream.
        const std::size_t n = std::min(batched.bytesNeeded(), stream.size() - at);
        // A batch of 0 would never advance the loop, and the index of its last byte would fall
        // before the batch.
        ASSERT_GE(n, 1u);
        // Feeding all but the last byte of the batch one by one must complete nothing.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // A request here would mean bytesNeeded() promised too much: if it said 5 with nothing
            // held, a clock read of 4 bytes would complete inside the batch.
            ASSERT_TRUE(batched.feed(ByteView(&stream[at + i], 1)).empty());
        }
        for (const Request& r : batched.feed(ByteView(&stream[at + n - 1], 1))) {
            got.push_back(r.raw);
        }
        at += n;
    }
    EXPECT_EQ(got, expected);
    // Equal lists prove little if both are nearly empty, so most of the 400 frames must have come
    // through.
    EXPECT_GT(got.size(), 350u);
}

}  // namespace
}  // namespace tarvik::sim::test
