/*
 * Checks the replies that carry fiscal records byte by byte. Each test puts known values into a
 * record of a simulated device, asks for them with a raw frame and compares the whole reply, so a
 * field that moves or changes its width is noticed. Further tests cover numbers the device does
 * not hold and the clearing of one conductor's totals.
 */
#include <gtest/gtest.h>

#include "sim/records/conductor_totals.h"
#include "sim/records/current_state.h"
#include "sim/records/daily_reports.h"
#include "sim/records/tickets.h"
#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

TEST(DailyReports, ReplyLayout) {
    auto device = deviceInService(Contents::Blank);
    DailyReport report;
    report.number = 300;
    report.closed_at = Stamp{7, 14, 5, 12, 7};  // 14:07 on 5.12.2007
    report.tickets = 513;
    report.tickets_total = 70000;
    report.amount = 1250;  // 12 units, 50 hundredths
    device->find<DailyReportsRecord>()->add(report);
    // Numbers go low byte first: 513 is 01 02 and 70000 is 70 11 01 00. The amount is split into
    // hundredths and whole units, so 1250 ends the payload as 32 and then 0C 00 00 00.
    EXPECT_EQ(ask(*device, hex("5F A1 02 2C 01 0D")),
              hex("5F A1 13 2C 01 07 0E 05 0C 07 00 01 02 70 11 01 00 32 0C 00 00 00 0D"));
}

TEST(Tickets, ReplyLayout) {
    auto device = deviceInService(Contents::Blank);
    SoldTicket t;
    t.number = 5;
    t.sold_at = Stamp{60, 10, 31, 13, 26};  // impossible values are kept as they are
    t.report = 12;
    t.article = 3000;
    t.ordinal = 4;
    t.tickets_total = 48218;
    t.discount = 250;
    t.conductor = 3;
    device->find<TicketsRecord>()->add(t);
    // The total stands behind the ordinal here, 48218 as 5A BC 00 00, followed by the discount and
    // the conductor.
    EXPECT_EQ(ask(*device, hex("5F B1 02 05 00 0D")),
              hex("5F B1 15 05 00 3C 0A 1F 0D 1A 00 0C 00 B8 0B 04 00 5A BC 00 00 FA 00 03 0D"));
}

TEST(NumberedLog, AnswersTheNextEntryItHoldsAndMarksTheEnd) {
    // Reports 1, 2, 5 and 6: asking for 3 gives 5; asking past 6 gives the end mark.
    auto device = deviceInService(Contents::Blank);
    auto* reports = device->find<DailyReportsRecord>();
    for (std::uint16_t n : {1, 2, 5, 6}) {
        DailyReport r;
        r.number = n;
        r.tickets = n;
        reports->add(r);
    }
    struct Case {
        unsigned asked;
        unsigned answered;
    };
    // A number that is held gives itself, and a gap gives the next higher one; 0 therefore finds
    // the first report.
    const Case cases[] = {{0, 1}, {1, 1}, {3, 5}, {4, 5}, {6, 6}, {7, 0xFFFF}, {3000, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const Bytes reply = ask(*device, frame(0xA1, le16(c.asked)));
        ASSERT_EQ(reply.size(), 23u);
        EXPECT_EQ(reply[3] | reply[4] << 8, static_cast<int>(c.answered));
        if (c.answered == 0xFFFF) {
            // Behind the end mark the other 17 of the 19 payload bytes are zero.
            EXPECT_EQ(Bytes(reply.begin() + 5, reply.end() - 1), Bytes(17, 0));
        }
    }
}

TEST(CurrentState, ReplyLayout) {
    auto device = deviceInService(Contents::Blank);
    CurrentState s;
    s.report = 251;
    s.period_tickets = 24;
    s.tickets_total = 50723;
    s.last_ticket = 2510;
    s.articles_reset = Stamp{30, 21, 5, 13, 7};
    s.turnover_reset = Stamp{60, 10, 20, 12, 26};
    device->find<CurrentStateRecord>()->set(s);
    // The first stamp is followed by a zero byte, the second ends the payload without one.
    EXPECT_EQ(ask(*device, hex("5F C1 00 0D")),
              hex("5F C1 15 FB 00 18 00 23 C6 00 00 CE 09 1E 15 05 0D 07 00 3C 0A 14 0C 1A 0D"));
}

TEST(ConductorTotals, ReplyLayoutAndUnknownNumbers) {
    auto device = deviceInService(Contents::Blank);
    device->find<ConductorTotalsRecord>()->set(3, 513, 1550);
    EXPECT_EQ(ask(*device, hex("5F 91 01 03 0D")), hex("5F 91 08 03 01 02 32 0F 00 00 00 0D"));
    // Conductor 10 was never set: the reply keeps its length and names the number asked for, with
    // zero totals.
    EXPECT_EQ(ask(*device, hex("5F 91 01 0A 0D")), hex("5F 91 08 0A 00 00 00 00 00 00 00 0D"));
}

TEST(ConductorTotals, ClearingSendsNinetySixAndZeroesOnlyThatConductor) {
    auto device = deviceInService();
    const Bytes other_before = ask(*device, hex("5F 91 01 02 0D"));
    // Makes sure there is something to clear; with zero totals the check after clearing would
    // prove nothing.
    ASSERT_NE(payloadOf(ask(*device, hex("5F 91 01 01 0D"))), hex("01 00 00 00 00 00 00 00"));

    EXPECT_EQ(clearConductorTotals(*device, 1), std::vector<Bytes>{hex("5F 96 01 01 0D")});
    EXPECT_EQ(ask(*device, hex("5F 91 01 01 0D")), hex("5F 91 08 01 00 00 00 00 00 00 00 0D"));
    EXPECT_EQ(ask(*device, hex("5F 91 01 02 0D")), other_before);
}

}  // namespace
}  // namespace tarvik::sim::test
