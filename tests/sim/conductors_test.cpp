/*
 * Checks the device's nine conductor records: code 95 writes one, and 90 reads it back with the
 * same payload. conductorWrite() takes a password block that is already packed, while the last
 * test gives set() a string of digits and looks at the packing itself.
 */
#include "sim/records/conductors.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// The tool's write: number, 33 name bytes, password block, a zero.
Bytes conductorWrite(unsigned n, const Bytes& name, const Bytes& password) {
    // The name may fill bytes 1 to 33 without a terminator, so a 33-byte name ends right before
    // the password at 34 to 37; byte 38 stays zero.
    Bytes payload(39, 0);
    payload[0] = static_cast<std::uint8_t>(n);
    std::copy(name.begin(), name.end(), payload.begin() + 1);
    std::copy(password.begin(), password.end(), payload.begin() + 34);
    return frame(0x95, payload);
}

Bytes conductorRead(unsigned n) {
    return frame(0x90, {static_cast<std::uint8_t>(n)});
}

TEST(Conductors, WrittenRecordReadsBackByteForByte) {
    struct Case {
        const char* name;
        unsigned number;
        Bytes conductor_name;
        Bytes password;
    };
    const Case cases[] = {
        {"five letters, four digits", 1, cp1251("ABCDE"), hex("12 34 FF FF")},
        {"one-character name as FF", 2, hex("FF"), hex("56 78 12 34")},
        {"empty name, five digits", 5, {}, hex("98 76 5F FF")},
        {"33-byte name", 8, Bytes(33, 'm'), hex("00 00 FF FF")},
        {"administrator", 9, cp1251("Администратор"), hex("24 68 02 46")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = deviceInService();
        const Bytes request = conductorWrite(c.number, c.conductor_name, c.password);
        EXPECT_EQ(ask(*device, request), frame(0x95, {static_cast<std::uint8_t>(c.number)}));
        const Bytes reply = ask(*device, conductorRead(c.number));
        EXPECT_EQ(reply.size(), 43u);
        EXPECT_EQ(payloadOf(reply), payloadOf(request));
    }
}

TEST(Conductors, NumbersOutsideOneToNine) {
    auto device = deviceInService();
    for (unsigned n : {0u, 10u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ask(*device, conductorWrite(n, cp1251("Neko"), hex("11 11 FF FF"))), kTryAgain);
        const Bytes reply = ask(*device, conductorRead(n));
        // Only the echoed number, the first payload byte, is checked; the rest of the answer is
        // left open.
        EXPECT_EQ(reply[3], n);
    }
}

TEST(Conductors, PasswordDigitsPackTwoToAByte) {
    struct Case {
        const char* digits;
        Bytes block;
    };
    // Each digit takes half a byte, the earlier one in the high half, and F fills the unused
    // halves: 73915 gives 73, 91, 5F, FF. Eight digits fill the block.
    const Case cases[] = {
        {"", hex("FF FF FF FF")},
        {"1234", hex("12 34 FF FF")},
        {"73915", hex("73 91 5F FF")},
        {"20250612", hex("20 25 06 12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        ConductorsRecord conductors;
        conductors.set(3, cp1251("Ime"), c.digits);
        const Bytes& r = conductors.record(3);
        // A stored record has no number in front, so its password starts at 33, not at 34 as in
        // the payload.
        EXPECT_EQ(Bytes(r.begin() + 33, r.end()), c.block);
    }
}

}  // namespace
}  // namespace tarvik::sim::test
