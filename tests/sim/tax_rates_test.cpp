/*
 * Writes and reads the tax rates through the device and checks that the 46-byte record is kept
 * byte for byte or, with a bad rate, refused as a whole. taxWrite() wraps a record in the write
 * request and sampleRecord() supplies a valid one, which the refusal test then spoils in one
 * place.
 */
#include "sim/records/tax_rates.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// The tool's write: 46 record bytes under the length byte 45.
Bytes taxWrite(const Bytes& record) {
    return concat({hex("5F 75 2D"), record, hex("0D")});
}

// A record at the edges of what is accepted: the highest rate 9999, a zero rate, unset rates as
// FFFF and a text that fills its field.
Bytes sampleRecord() {
    Bytes r(46, 0);
    const std::uint16_t rates[9] = {1800, 850, 9999, 0, 0xFFFF, 0xFFFF, 2000, 1000, 0xFFFF};
    for (unsigned i = 0; i < 9; ++i) {
        // Low byte first: 1800, which is 18.00 %, is 0708 in hex and is stored as 08 07.
        r[2 * i] = rates[i] & 0xFF;
        r[2 * i + 1] = rates[i] >> 8;
    }
    r[27] = 21;  // 21.12.2026 18:45
    r[28] = 12;
    r[29] = 26;
    r[31] = 18;
    r[32] = 45;
    r[33] = 1;
    const Bytes text = cp1251("PDV Srbija!");  // all 11 bytes, no terminator
    std::copy(text.begin(), text.end(), r.begin() + 34);
    r[45] = 1;
    return r;
}

TEST(TaxRates, ReadRequestIsFiveBytesAndReplyIsTheRecord) {
    auto device = deviceInService();
    const Bytes reply = ask(*device, hex("5F 70 00 00 0D"));
    ASSERT_EQ(reply.size(), 50u);
    // The reply's length byte is the true 46, unlike the 45 of the write.
    EXPECT_EQ(reply[2], 46);  // a regular frame on the way back
    EXPECT_EQ(payloadOf(reply), device->find<TaxRatesRecord>()->bytes());
}

TEST(TaxRates, WrittenRecordReadsBackByteForByte) {
    auto device = deviceInService();
    const Bytes record = sampleRecord();
    EXPECT_EQ(ask(*device, taxWrite(record)), hex("5F 75 00 0D"));
    EXPECT_EQ(payloadOf(ask(*device, hex("5F 70 00 00 0D"))), record);
}

TEST(TaxRates, RefusesRatesAboveNinetyNineNinetyNine) {
    // The first two values above the limit and the last one below FFFF, which itself is valid as
    // the mark of an unset rate.
    for (std::uint16_t bad : {10000, 10001, 0xFFFE}) {
        SCOPED_TRACE(bad);
        auto device = deviceInService();
        const Bytes before = ask(*device, hex("5F 70 00 00 0D"));
        Bytes record = sampleRecord();
        record[16] = bad & 0xFF;  // rate 9
        record[17] = bad >> 8;
        EXPECT_EQ(ask(*device, taxWrite(record)), kTryAgain);
        // One bad rate must leave the whole stored record as it was, including the fields that
        // were valid in the request.
        EXPECT_EQ(ask(*device, hex("5F 70 00 00 0D")), before);
    }
}

}  // namespace
}  // namespace tarvik::sim::test
