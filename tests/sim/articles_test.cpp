/*
 * Drives a simulated device with raw frames and checks how it keeps its 3000 articles: code 85
 * writes one, 80 reads it and 81 reads its sales counters. Each test makes its own device, sends
 * what the small builders put together and compares the reply bytes. A write's reply names the
 * article to send next; wantedNext() takes that number out, and the walk through the whole table
 * is led by it.
 */
#include "sim/records/articles.h"

#include <gtest/gtest.h>

#include <set>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// The tool's write: number, 32 name bytes, a zero, tax index, price in hundredths.
Bytes articleWrite(unsigned n, const Bytes& name, std::uint8_t tax, std::uint32_t price) {
    // Number and price go low byte first: 2999 becomes B7 0B and 12000 becomes E0 2E 00 00. The
    // name may have at most 32 bytes, so that byte 34 stays zero; nothing here cuts a longer one.
    Bytes payload(40, 0);
    payload[0] = n & 0xFF;
    payload[1] = static_cast<std::uint8_t>(n >> 8);
    std::copy(name.begin(), name.end(), payload.begin() + 2);
    payload[35] = tax;
    for (int i = 0; i < 4; ++i) {
        payload[36 + i] = static_cast<std::uint8_t>(price >> (8 * i));
    }
    return frame(0x85, payload);
}

Bytes articleRead(unsigned n) {
    return frame(0x80, le16(n));
}
Bytes salesRead(unsigned n) {
    return frame(0x81, le16(n));
}

// The reply's byte order is the opposite of the requests': 01 00 here is article 256, while a
// request for 256 carries 00 01.
unsigned wantedNext(const Bytes& reply) {
    EXPECT_EQ(reply.size(), 6u);
    EXPECT_EQ(reply[1], 0x85);
    return reply[3] * 256u + reply[4];  // high byte first
}

TEST(Articles, WrittenArticleReadsBackByteForByte) {
    struct Case {
        const char* name;
        unsigned number;
        Bytes article_name;
        std::uint8_t tax;
        std::uint32_t price;
    };
    const Case cases[] = {
        {"first", 1, cp1251("Karta 1 zona"), 4, 12000},
        {"32-character name", 256, Bytes(32, 'z'), 8, 1},
        {"empty name", 1000, {}, 0, 0},
        {"largest price", 2999, cp1251("Skupa karta"), 3, 0xFFFFFFFF},
        {"last", 3000, cp1251("Ђак"), 7, 4550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = deviceInService();
        const Bytes request = articleWrite(c.number, c.article_name, c.tax, c.price);
        // Article 3000 is answered with 3001, a number that does not exist and so ends the tool's
        // walk.
        EXPECT_EQ(wantedNext(ask(*device, request)), c.number + 1);
        const Bytes reply = ask(*device, articleRead(c.number));
        EXPECT_EQ(reply.size(), 44u);
        EXPECT_EQ(payloadOf(reply), payloadOf(request));
    }
}

TEST(Articles, WriteLeavesTheSalesCounters) {
    auto device = deviceInService();
    const Bytes before = ask(*device, salesRead(1));
    ask(*device, articleWrite(1, cp1251("Nova cena"), 4, 13000));
    EXPECT_EQ(ask(*device, salesRead(1)), before);
}

TEST(Articles, SalesReplyLayout) {
    auto device = deviceInService(Contents::Blank);
    auto* articles = device->find<ArticlesRecord>();
    articles->setSales(17, 1234567, 10000050);  // 100000 units and 50 hundredths
    // 0B counts 11 payload bytes: 11 00 is article 17, 87 D6 12 00 is 1234567, 32 is the 50
    // hundredths and A0 86 01 00 the 100000 units. The fraction comes before the whole units.
    EXPECT_EQ(ask(*device, salesRead(17)), hex("5F 81 0B 11 00 87 D6 12 00 32 A0 86 01 00 0D"));
}

TEST(Articles, TheDeviceLeadsTheWriteThroughAllArticles) {
    // Follow the device's replies from article 1 as the tool does, until it names a number
    // past 3000: every article is asked for once, in order.
    auto device = deviceInService();
    std::set<unsigned> written;
    unsigned next = 1;
    unsigned exchanges = 0;
    // The cap on exchanges ends the loop if the device keeps naming the same numbers. 3000
    // exchanges with 3000 distinct numbers then show that none was repeated.
    while (next <= 3000 && exchanges < 4000) {
        written.insert(next);
        next = wantedNext(ask(*device, articleWrite(next, cp1251("A"), 0, next)));
        ++exchanges;
    }
    EXPECT_EQ(exchanges, 3000u);
    EXPECT_EQ(written.size(), 3000u);
    EXPECT_EQ(next, 3001u);
    EXPECT_EQ(payloadOf(ask(*device, articleRead(2345))),
              payloadOf(articleWrite(2345, cp1251("A"), 0, 2345)));
}

TEST(Articles, RefusesWhatNoArticleCanHold) {
    struct Case {
        const char* name;
        Bytes request;
    };
    const Case cases[] = {
        {"article 0", articleWrite(0, cp1251("x"), 0, 1)},
        {"article 3001", articleWrite(3001, cp1251("x"), 0, 1)},
        {"tax index 9", articleWrite(5, cp1251("x"), 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = deviceInService();
        const Bytes before = ask(*device, articleRead(5));
        EXPECT_EQ(ask(*device, c.request), kTryAgain);
        EXPECT_EQ(ask(*device, articleRead(5)), before);
    }
}

TEST(Articles, NumbersOutsideTheTableReadEmpty) {
    auto device = deviceInService();
    for (unsigned n : {0u, 3001u, 65535u}) {
        SCOPED_TRACE(n);
        // Not a refusal: the asked number is echoed and zeros fill the reply to its usual payload
        // size, 2 + 38 bytes here and 2 + 9 for sales.
        EXPECT_EQ(ask(*device, articleRead(n)), frame(0x80, concat({le16(n), Bytes(38, 0)})));
        EXPECT_EQ(ask(*device, salesRead(n)), frame(0x81, concat({le16(n), Bytes(9, 0)})));
    }
}

}  // namespace
}  // namespace tarvik::sim::test
