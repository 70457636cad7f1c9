/*
 * Checks the device's clock through its frames: a read gives the time in BCD followed by the
 * floor, the moment of the last fiscal record, and a set is accepted only for a real moment after
 * that floor. Before each test the fixture makes a blank device with a known floor. setClock()
 * builds the set requests and read() returns the payload that the tests compare.
 */
#include "sim/records/clock.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// The tool's set request: plain numbers, seconds first, a zero, then day, month, year - 2000.
Bytes setClock(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    // Values are not checked here, so the impossible dates and times below reach the device as
    // given.
    return frame(0x65, {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(mi),
                        static_cast<std::uint8_t>(h), 0, static_cast<std::uint8_t>(d),
                        static_cast<std::uint8_t>(mo), static_cast<std::uint8_t>(y - 2000)});
}

class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fixes the time zone before the device is made, so that local time is UTC on any machine;
        // tzset() makes the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        device_ = deviceInService(Contents::Blank);
        clock_ = device_->find<ClockRecord>();
        // The last fiscal record: 10:15 on 3 March 2026.
        clock_->setFloor(Stamp{15, 10, 3, 3, 26});
    }
    Bytes read() { return payloadOf(ask(*device_, hex("5F 60 00 0D"))); }

    std::unique_ptr<Device> device_;
    ClockRecord* clock_ = nullptr;
};

TEST_F(ClockTest, ReadsTheHostTimeInBcdAndTheFloorInPlainNumbers) {
    // The host clock stands at Tuesday 22 December 2026, 10:00:00.
    EXPECT_EQ(read(), hex("00 00 10 02 22 12 26  03 03 1A 0A 0F"));
}

TEST_F(ClockTest, SetTimeReadsBackInBcd) {
    EXPECT_EQ(ask(*device_, setClock(2026, 12, 21, 18, 45, 30)), hex("5F 65 00 0D"));
    // Monday 21 December 2026, 18:45:30, as long as the host clock stands still.
    const Bytes clock = read();
    // The request held a zero in the fourth byte, so the 01 for Monday has to come from the date.
    EXPECT_EQ(Bytes(clock.begin(), clock.begin() + 7), hex("30 45 18 01 21 12 26"));
}

TEST_F(ClockTest, RefusesMomentsNotAfterTheFloorAndImpossibleOnes) {
    struct Case {
        const char* name;
        Bytes request;
        bool accepted;
    };
    // The floor has no seconds and counts as 10:15:00. The impossible moments all lie past it, so
    // being too early cannot be what refuses them.
    const Case cases[] = {
        {"a minute before the floor", setClock(2026, 3, 3, 10, 14, 59), false},
        {"the floor itself", setClock(2026, 3, 3, 10, 15, 0), false},
        {"a second after the floor", setClock(2026, 3, 3, 10, 15, 1), true},
        {"the day before", setClock(2026, 3, 2, 23, 59, 0), false},
        {"a year later", setClock(2027, 3, 3, 10, 0, 0), true},
        {"29 February of a common year", setClock(2027, 2, 29, 12, 0, 0), false},
        {"29 February of a leap year", setClock(2028, 2, 29, 12, 0, 0), true},
        {"31 April", setClock(2026, 4, 31, 12, 0, 0), false},
        {"month 13", setClock(2026, 13, 1, 12, 0, 0), false},
        {"hour 24", setClock(2026, 5, 1, 24, 0, 0), false},
        {"minute 60", setClock(2026, 5, 1, 12, 60, 0), false},
        {"second 60", setClock(2026, 5, 1, 12, 0, 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = read();
        const Bytes reply = ask(*device_, c.request);
        if (c.accepted) {
            EXPECT_EQ(reply, hex("5F 65 00 0D"));
        } else {
            EXPECT_EQ(reply, kTryAgain);
            EXPECT_EQ(read(), before);
        }
    }
}

}  // namespace
}  // namespace tarvik::sim::test
