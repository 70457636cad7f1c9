/*
 * Checks the twenty company lines the device keeps, mostly through frames: code 35 writes a line,
 * 30 reads it, and the read's payload must equal that of the write before it. Numbers outside 1 to
 * 20 have their writes refused but their reads answered. The last test fills a record directly,
 * without a frame, to see the record itself limit the length.
 */
#include "sim/records/company_lines.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// The tool's write request for line n: text in 32 bytes, terminator, three flags, two zeros.
Bytes writeLine(unsigned n, const Bytes& text, bool centred, bool bold, bool footer) {
    // Bytes 1 to 32 take the text and byte 33 stays zero as its end, so callers must pass at most
    // 32 bytes.
    Bytes payload(39, 0);
    payload[0] = static_cast<std::uint8_t>(n);
    std::copy(text.begin(), text.end(), payload.begin() + 1);
    payload[34] = centred;
    payload[35] = bold;
    payload[36] = footer;
    return frame(0x35, payload);
}

Bytes readLine(unsigned n) {
    return frame(0x30, {static_cast<std::uint8_t>(n)});
}

TEST(CompanyLines, WrittenLineReadsBackByteForByte) {
    struct Case {
        const char* name;
        unsigned line;
        Bytes text;
        bool centred, bold, footer;
    };
    // The last text holds 5F, 0D and 00, the bytes that open a frame, close it and end a text;
    // they must come through as plain content.
    const Case cases[] = {
        {"first line, all flags", 1, cp1251("Gradski prevoz Tarvik d.o.o."), true, true, true},
        {"last line, 32 characters", 20, Bytes(32, 'W'), false, false, true},
        {"empty line with attributes", 7, {}, true, false, false},
        {"Cyrillic text", 12, cp1251("Ђурђевак ЖИЈК"), false, true, false},
        {"frame bytes in the text", 5, hex("5F 0D 5F 0D 00"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = deviceInService();
        const Bytes request = writeLine(c.line, c.text, c.centred, c.bold, c.footer);
        EXPECT_EQ(ask(*device, request), frame(0x35, {static_cast<std::uint8_t>(c.line)}));
        const Bytes reply = ask(*device, readLine(c.line));
        // 39 payload bytes and four of framing: 5F, the code, the length and 0D.
        EXPECT_EQ(reply.size(), 43u);
        EXPECT_EQ(payloadOf(reply), payloadOf(request));
    }
}

TEST(CompanyLines, WriteTouchesOnlyItsLine) {
    auto device = deviceInService();
    std::vector<Bytes> before;
    for (unsigned n = 1; n <= 20; ++n) {
        before.push_back(ask(*device, readLine(n)));
    }
    ask(*device, writeLine(4, cp1251("Nova adresa 5"), false, false, false));
    for (unsigned n = 1; n <= 20; ++n) {
        if (n != 4) {
            EXPECT_EQ(ask(*device, readLine(n)), before[n - 1]) << "line " << n;
        }
    }
}

TEST(CompanyLines, LinesOutsideOneToTwenty) {
    auto device = deviceInService();
    for (unsigned n : {0u, 21u, 255u}) {
        SCOPED_TRACE(n);
        // An empty line of the usual size with the asked number in front, 1 + 38 bytes.
        EXPECT_EQ(ask(*device, readLine(n)),
                  frame(0x30, concat({{static_cast<std::uint8_t>(n)}, Bytes(38, 0)})));
        EXPECT_EQ(ask(*device, writeLine(n, cp1251("x"), false, false, false)), kTryAgain);
    }
}

TEST(CompanyLines, SeedLinesAreCutToThirtyTwoCharacters) {
    CompanyLinesRecord lines;
    lines.setLine(3, Bytes(40, 'a'), false, false, false);
    // line() starts with the text, without the number that leads a payload, so the byte at index
    // 32 is the terminator after the cut.
    EXPECT_EQ(Bytes(lines.line(3).begin(), lines.line(3).begin() + 33),
              concat({Bytes(32, 'a'), {0}}));
}

}  // namespace
}  // namespace tarvik::sim::test
