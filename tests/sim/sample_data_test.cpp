// The built-in sample data read through the protocol, checked for the consistency a real
// device's fiscal memory would have.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "sim/records/tax_rates.h"
#include "sim/seed.h"
#include "sim_test_support.h"

namespace tarvik::sim::test {
namespace {

// One ticket as decoded from the reply to B1. The ordinal counts within its report, the total runs
// on from kTicketsBeforeMemory, and the discount is in hundredths of a percent. The stamp holds
// minute, hour, day, month and year, one byte each.
struct Ticket {
    unsigned number, report, article, ordinal, total, discount, conductor;
    Bytes stamp;
};

// One daily report from the reply to A1: tickets is its own count, total the running count up to
// and including it. The stamp has the same layout as a ticket's.
struct Report {
    unsigned number, tickets, total, amount;
    Bytes stamp;
};

// An amount takes five bytes: the hundredths first, then the whole units as a 32-bit little-endian
// number. 32 10 00 00 00 gives 50 + 100 * 16 = 1650. The top byte is cast before its shift because
// 128 or more shifted by 24 doesn't fit an int.
unsigned amountAt(const Bytes& p, std::size_t at) {
    return p[at] + 100u * (p[at + 1] | p[at + 2] << 8 | p[at + 3] << 16 |
                           static_cast<unsigned>(p[at + 4]) << 24);
}

// Low byte first: 2C 01 gives 44 + 256 = 300.
unsigned u16(const Bytes& p, std::size_t at) {
    return p[at] | p[at + 1] << 8;
}
unsigned u32(const Bytes& p, std::size_t at) {
    return u16(p, at) | static_cast<unsigned>(u16(p, at + 2)) << 16;
}

// Reads all tickets, all reports and the current state into memory before each test, so the tests
// can compare what the device reports as sums with sums made from single tickets. Prices are not
// kept but asked from the device when needed.
class SampleData : public ::testing::Test {
  protected:
    void SetUp() override {
        device_ = deviceInService();
        for (unsigned n = 1;; ++n) {
            const Bytes p = payloadOf(ask(*device_, frame(0xB1, le16(n))));
            // The device answers a number past the last ticket with FFFF in the number field,
            // which is how the count is found.
            if (u16(p, 0) == 0xFFFF) {
                break;
            }
            // Also ends the loop if the device answers with some other number, for instance by
            // repeating a ticket.
            ASSERT_EQ(u16(p, 0), n) << "tickets are numbered without gaps";
            // Offsets in the payload: number at 0, stamp at 2 to 6, then from 8 on report,
            // article, ordinal, the four-byte total, discount and conductor.
            tickets_.push_back(Ticket{n, u16(p, 8), u16(p, 10), u16(p, 12), u32(p, 14), u16(p, 18),
                                      p[20], Bytes(p.begin() + 2, p.begin() + 7)});
        }
        for (unsigned n = 1;; ++n) {
            const Bytes p = payloadOf(ask(*device_, frame(0xA1, le16(n))));
            if (u16(p, 0) == 0xFFFF) {
                break;
            }
            ASSERT_EQ(u16(p, 0), n);
            reports_.push_back(Report{n, u16(p, 8), u32(p, 10), amountAt(p, 14),
                                      Bytes(p.begin() + 2, p.begin() + 7)});
        }
        current_ = payloadOf(ask(*device_, hex("5F C1 00 0D")));
    }

    unsigned price(unsigned article) {
        return u32(payloadOf(ask(*device_, frame(0x80, le16(article)))), 36);
    }
    // Takes the discount off and rounds half up: a price of 1995 with discount 1000 (10 %) is
    // 1795.5 and gives 1796. The product is made in 64 bits because a price above 429496 times
    // 10000 overflows 32. It uses the article's present price, so it matches the device's sums
    // only while prices stay as they were at the sale.
    unsigned amountOf(const Ticket& t) {
        return static_cast<unsigned>(
            (static_cast<unsigned long long>(price(t.article)) * (10000 - t.discount) + 5000) /
            10000);
    }

    std::unique_ptr<Device> device_;
    std::vector<Ticket> tickets_;
    std::vector<Report> reports_;
    Bytes current_;
};

TEST_F(SampleData, HasAFewHundredReportsAndAFewThousandTicketsWithinTheToolsRange) {
    EXPECT_GE(reports_.size(), 200u);
    EXPECT_LE(reports_.size(), 3000u);
    EXPECT_GE(tickets_.size(), 2000u);
    EXPECT_LE(tickets_.size(), 3000u);
}

TEST_F(SampleData, ReportsAddUpTheirTickets) {
    std::map<unsigned, std::pair<unsigned, unsigned>> per_report;  // count, amount
    for (const Ticket& t : tickets_) {
        auto& [count, amount] = per_report[t.report];
        ++count;
        // Each ticket is rounded before it is added. Two tickets of 1795.5 make 3592, while
        // rounding their sum would give 3591.
        amount += amountOf(t);
        // Relies on tickets_ being in number order: the count just raised is then the ticket's
        // place in its report, starting at 1.
        EXPECT_EQ(t.ordinal, count) << "ticket " << t.number;
        EXPECT_EQ(t.total, kTicketsBeforeMemory + t.number) << "ticket " << t.number;
        EXPECT_GE(t.conductor, 1u);
        EXPECT_LE(t.conductor, 8u);
    }
    unsigned running = kTicketsBeforeMemory;
    for (const Report& r : reports_) {
        SCOPED_TRACE(r.number);
        running += r.tickets;
        // Tickets of the open period have no report yet and are not compared here. A report
        // without tickets finds zeros in the map.
        EXPECT_EQ(r.tickets, per_report[r.number].first);
        EXPECT_EQ(r.amount, per_report[r.number].second);
        EXPECT_EQ(r.total, running);
    }
}

TEST_F(SampleData, CurrentStateAndConductorTotalsMatchTheOpenPeriod) {
    const unsigned current_report = u16(current_, 0);
    // Tickets sold since the last report already carry the number the next report will get.
    EXPECT_EQ(current_report, reports_.size() + 1);
    std::map<unsigned, std::pair<unsigned, unsigned>> per_conductor;
    unsigned period = 0;
    for (const Ticket& t : tickets_) {
        if (t.report == current_report) {
            ++period;
            auto& [q, a] = per_conductor[t.conductor];
            ++q;
            a += amountOf(t);
            // Number 9 is the sum over all conductors, so each ticket is counted twice: for its
            // conductor and here. The references above stay valid when this adds an entry, as a
            // std::map doesn't move its elements.
            per_conductor[9].first += 1;
            per_conductor[9].second += amountOf(t);
        }
    }
    EXPECT_GT(period, 0u);
    EXPECT_EQ(u16(current_, 2), period);
    EXPECT_EQ(u32(current_, 4), kTicketsBeforeMemory + tickets_.size());
    EXPECT_EQ(u16(current_, 8), tickets_.size());
    // The turnover was last reset by the last daily report.
    EXPECT_EQ(Bytes(current_.begin() + 16, current_.begin() + 21), reports_.back().stamp);
    for (unsigned c = 1; c <= 9; ++c) {
        SCOPED_TRACE(c);
        const Bytes p = payloadOf(ask(*device_, frame(0x91, {static_cast<std::uint8_t>(c)})));
        EXPECT_EQ(p[0], c);
        EXPECT_EQ(u16(p, 1), per_conductor[c].first);
        EXPECT_EQ(amountAt(p, 3), per_conductor[c].second);
    }
}

TEST_F(SampleData, ArticleCountersCountTicketsSinceTheirReset) {
    // The counters were reset with one of the daily reports; find it by its stamp.
    const Bytes reset(current_.begin() + 10, current_.begin() + 15);
    const auto at = std::find_if(reports_.begin(), reports_.end(),
                                 [&](const Report& r) { return r.stamp == reset; });
    // Without a match there is no report to count from, and the iterator must not be read.
    ASSERT_NE(at, reports_.end());
    std::map<unsigned, std::pair<unsigned, unsigned>> sold;
    for (const Ticket& t : tickets_) {
        // Tickets up to and including that report were wiped from the counters, so only later
        // reports and the open period count.
        if (t.report > at->number) {
            sold[t.article].first += 1;
            sold[t.article].second += amountOf(t);
        }
    }
    unsigned articles_with_sales = 0;
    for (unsigned n = 1; n <= 3000; ++n) {
        const Bytes p = payloadOf(ask(*device_, frame(0x81, le16(n))));
        // The reply holds the article number in two bytes, the count in four and the amount in
        // five. Articles never sold get zeros from the map, so their counters must be zero too.
        ASSERT_EQ(u32(p, 2), sold[n].first) << "article " << n;
        ASSERT_EQ(amountAt(p, 6), sold[n].second) << "article " << n;
        articles_with_sales += sold[n].first > 0;
    }
    EXPECT_GE(articles_with_sales, 5u);
}

TEST_F(SampleData, SomeStampsHoldImpossibleValues) {
    // Looks at minute, hour and month against their upper limits only. A day of 40 or a month of 0
    // isn't counted.
    auto impossible = [](const Bytes& s) { return s[0] > 59 || s[1] > 23 || s[3] > 12; };
    const auto bad_tickets = std::count_if(tickets_.begin(), tickets_.end(),
                                           [&](const Ticket& t) { return impossible(t.stamp); });
    const auto bad_reports = std::count_if(reports_.begin(), reports_.end(),
                                           [&](const Report& r) { return impossible(r.stamp); });
    EXPECT_GE(bad_tickets, 2);
    EXPECT_GE(bad_reports, 2);
    // With at least two of each kind this leaves between 4 and 10 bad stamps, few enough to stay
    // exceptions among thousands of tickets.
    EXPECT_LE(bad_tickets + bad_reports, 10);
}

TEST_F(SampleData, ClockFloorIsTheLastTicket) {
    const Bytes clock = payloadOf(ask(*device_, hex("5F 60 00 0D")));
    const Bytes& last = tickets_.back().stamp;  // minute, hour, day, month, year
    // The clock reply gives the floor from byte 7 on as day, month, year, hour, minute, so the
    // stamp has to be reordered before comparing.
    EXPECT_EQ(Bytes(clock.begin() + 7, clock.end()),
              (Bytes{last[2], last[3], last[4], last[1], last[0]}));
}

TEST_F(SampleData, CompanyLinesArticlesAndRatesCoverTheEdgeCases) {
    unsigned empty_lines = 0;
    unsigned full_lines = 0;
    for (unsigned n = 1; n <= 20; ++n) {
        const Bytes p = payloadOf(ask(*device_, frame(0x30, {static_cast<std::uint8_t>(n)})));
        // The text starts after the line number and ends at its first zero. The search spans 33
        // bytes, so a line of 32 characters is full when its zero is the last of them; with no
        // zero at all the length would be 33 and count as neither empty nor full.
        const auto length = std::find(p.begin() + 1, p.begin() + 34, 0) - (p.begin() + 1);
        empty_lines += length == 0;
        full_lines += length == 32;
    }
    EXPECT_GE(empty_lines, 5u);
    EXPECT_GE(full_lines, 1u);

    unsigned named = 0, unnamed_with_price = 0, full_names = 0;
    for (unsigned n = 1; n <= 3000; ++n) {
        const Bytes p = payloadOf(ask(*device_, frame(0x80, le16(n))));
        // Here the search spans just the 32 bytes of the name, so a name without a zero in them
        // gets the length 32 and counts as full.
        const auto length = std::find(p.begin() + 2, p.begin() + 34, 0) - (p.begin() + 2);
        named += length > 0;
        full_names += length == 32;
        unnamed_with_price += length == 0 && u32(p, 36) > 0;
        EXPECT_LE(p[35], 8) << "article " << n;
    }
    EXPECT_GE(named, 20u);
    EXPECT_GE(full_names, 2u);
    EXPECT_GE(unnamed_with_price, 1u);

    const Bytes rates = payloadOf(ask(*device_, hex("5F 70 00 00 0D")));
    unsigned empty_rates = 0;
    for (unsigned i = 0; i < 9; ++i) {
        const unsigned r = u16(rates, 2 * i);
        // FFFF marks a rate that isn't set. It is the one value above 9999 that is allowed, and
        // the sample must hold both set and unset rates.
        empty_rates += r == 0xFFFF;
        EXPECT_TRUE(r <= 9999 || r == 0xFFFF);
    }
    EXPECT_GE(empty_rates, 1u);
    EXPECT_LT(empty_rates, 9u);
}

}  // namespace
}  // namespace tarvik::sim::test
