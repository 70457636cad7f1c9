/*
 * Tests reading a range of tickets one at a time. A click checks the range, clears the old rows
 * and records and asks for the first ticket; each reply inside the range is stored, shown and
 * followed by a request for the next number. The number in the reply, not the one asked for,
 * decides the row and the next request. The save button comes on once the last ticket of the range
 * has arrived. Startup order matters: the form must be in service mode before startRead is called.
 */
#include "records/ticket_history.h"

#include <gtest/gtest.h>

#include "tests/support/form_fixture.h"
#include "tests/support/payload_builder.h"

namespace tarvik::testing {
namespace {

// Raw numbers in the order the reply carries them, so a case can hold values no clock shows, such
// as minute 60. The year counts from 2000.
struct Stamp {
    int minute, hour, day, month, year;
};

struct Ticket {
    int number;
    // The defaults let ticketReply({9}) build a complete reply from the number alone.
    Stamp stamp = {5, 14, 3, 2, 7};
    int report = 41;
    int article = 2999;
    int ordinal = 17;
    uint32_t total = 123456;
    int discount = 0;
    int conductor = 3;
};

// A 0xB1 reply: number, stamp, an unread byte, daily report, article, ordinal, tickets in all,
// discount, conductor.
QByteArray ticketReply(const Ticket& t) {
    Payload p;
    p.u16(t.number).u8(t.stamp.minute).u8(t.stamp.hour).u8(t.stamp.day).u8(t.stamp.month);
    // A full reply is 21 bytes, with multi-byte values low byte first. 0xEE sits at byte 7, where
    // a field read from the wrong offset would pick it up.
    p.u8(t.stamp.year).u8(0xEE).u16(t.report).u16(t.article).u16(t.ordinal).u32(t.total);
    p.u16(t.discount).u8(t.conductor);
    return FormFixture::frame(Code::ReadTicket, p.bytes);
}

QByteArray request(int number) {
    // The number goes low byte first: 3000 is 0x0BB8 and is sent as b8 0b.
    return FormFixture::frame(
        Code::ReadTicket, {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)});
}

void startRead(FormFixture& f, const char* from, const char* to) {
    f.w.TNum.setText(QString::fromLatin1(from));
    f.w.TNumDo.setText(QString::fromLatin1(to));
    f.w.BtnTicketGet.click();
}

TEST(TicketHistory, RangeChecksRunInOrderAndRefuseBadRanges) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"1", "3000", nullptr},
        {"2998", "3000", nullptr},
        {"0", "10", "Pocetni broj karte ne moze biti manji od 1!"},
        {"0", "5", "Pocetni broj karte ne moze biti manji od 1!"},
        {"1", "3001", "Krajnji broj karte ne moze biti veci od 3000!"},
        {"10", "9", "Krajnji broj karte ne moze biti manji od pocetnog!"},
        {"9", "8", "Krajnji broj karte ne moze biti manji od pocetnog!"},
        {"abc", "5", "Losa vrednost za broj karte!"},
        {"5", "abc", "Losa vrednost za broj karte!"},
        {"", "5", "Losa vrednost za broj karte!"},
        {"1", "", "Losa vrednost za broj karte!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        FormFixture f;
        f.enterServiceMode();
        // Stands for the result of an earlier read. The click must clear row 1 even when the range
        // is refused, so old data does not remain under an error message.
        f.w.sgKarte.setCell(8, 1, QStringLiteral("old"));
        startRead(f, c.from, c.to);
        EXPECT_TRUE(rowEmpty(f.w.sgKarte, 1));
        if (c.message == nullptr) {
            ASSERT_EQ(f.port.writes.size(), 1u);
            EXPECT_EQ(f.port.writes[0], request(f.form.ticketHistory.TicketRangeStart()));
            EXPECT_TRUE(f.dialogs.boxes.empty());
        } else {
            EXPECT_TRUE(f.port.writes.empty());
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
            EXPECT_EQ(f.dialogs.boxes[0].text, QString::fromLatin1(c.message));
        }
    }
}

struct LocaleCase {
    const char* name;
    FixedRegional regional;
};

class TicketHistoryLocales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(TicketHistoryLocales, ReplyFillsAllNineColumns) {
    const Regional& regional = GetParam().regional;
    const QChar dec = regional.decimalSeparator();
    struct Case {
        const char* what;
        Stamp stamp;
        int discount;
        QString shownDiscount;  // with a comma; the point locale shows a point instead
        QString rawDate;        // empty: the short date format
        QString rawTime;        // empty: the long time format
    };
    // The discount is in hundredths of a percent, so 250 shows as 2,5 and 1 as 0,01. A date or
    // time that cannot exist is shown as its raw numbers, and only that part: with month 13 the
    // date reads 5.13.7 while the time keeps its locale form.
    const Case cases[] = {
        {"no discount", {5, 14, 3, 2, 7}, 0, "0", "", ""},
        {"2,5 percent", {5, 14, 3, 2, 7}, 250, "2,5", "", ""},
        {"10 percent", {5, 14, 3, 2, 7}, 1000, "10", "", ""},
        {"15,5 percent", {5, 14, 3, 2, 7}, 1550, "15,5", "", ""},
        {"0,01 percent", {5, 14, 3, 2, 7}, 1, "0,01", "", ""},
        {"month 13", {5, 14, 5, 13, 7}, 250, "2,5", "5.13.7", ""},
        {"minute 60", {60, 10, 3, 2, 7}, 250, "2,5", "", "10:60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f(GetParam().regional);
        f.enterServiceMode();
        startRead(f, "40", "40");
        Ticket t{40};
        t.stamp = c.stamp;
        t.discount = c.discount;
        // Above 2147483647, the top of a signed 32-bit integer, so a signed total would show as
        // negative.
        t.total = 4000000000u;
        f.port.deliver(ticketReply(t));
        const Grid& g = f.w.sgKarte;
        const QDate date(2000 + c.stamp.year, c.stamp.month, c.stamp.day);
        const QTime time(c.stamp.hour, c.stamp.minute, 0);
        QString discount = c.shownDiscount;
        discount.replace(QLatin1Char(','), dec);
        // In grid order, with the conductor in column 7 ahead of the discount in column 8; the
        // reply carries them the other way round.
        const QString expected[] = {
            "40",
            c.rawDate.isEmpty() ? regional.shortDate(date) : c.rawDate,
            c.rawTime.isEmpty() ? regional.longTime(time) : c.rawTime,
            "41",
            "2999",
            "17",
            "4000000000",
            "3",
            discount,
        };
        for (int col = 0; col < 9; ++col) {
            EXPECT_EQ(g.cell(col, 1), expected[col]) << "column " << col;
        }
        EXPECT_TRUE(rowEmpty(g, 2));
        EXPECT_TRUE(f.w.BtnTFSave.enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TicketHistoryLocales,
                         ::testing::Values(LocaleCase{"comma", FixedRegional::comma()},
                                           LocaleCase{"point", FixedRegional::point()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TicketHistory, FullRangeWalksEveryTicketIntoTheLastRow) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "1", "3000");
    // Answer each request with the ticket it asks for.
    for (int expected = 1; expected <= 3000; ++expected) {
        // Each reply leads to one request, so the number of writes equals the ticket now being
        // asked for.
        ASSERT_EQ(f.port.writes.size(), static_cast<size_t>(expected));
        ASSERT_EQ(f.port.lastWrite(), request(expected));
        Ticket t{expected};
        // Varies the conductor so the last row can be told from a default ticket: 3000 % 9 is 3,
        // which gives 4, while the default is 3.
        t.conductor = expected % 9 + 1;
        f.port.deliver(ticketReply(t));
    }
    const Grid& g = f.w.sgKarte;
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(g.cell(0, 3000), QStringLiteral("3000"));
    EXPECT_EQ(g.cell(7, 3000), QStringLiteral("4"));
    EXPECT_EQ(f.port.writes.size(), 3000u);
    EXPECT_TRUE(f.w.BtnTFSave.enabled());
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
}

TEST(TicketHistory, WalkFollowsTheDeviceAndStopsAfterTheRange) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "5", "12");
    f.port.deliver(ticketReply({5}));
    f.port.deliver(ticketReply({6}));
    EXPECT_EQ(f.port.lastWrite(), request(7));
    // Ticket 9 comes in answer to the request for 7. Its row is 9 - 5 + 1 = 5, rows 3 and 4 stay
    // blank for the skipped tickets, and the walk goes on from 10.
    f.port.deliver(ticketReply({9}));
    const Grid& g = f.w.sgKarte;
    EXPECT_TRUE(rowEmpty(g, 3));
    EXPECT_TRUE(rowEmpty(g, 4));
    EXPECT_EQ(g.cell(0, 5), QStringLiteral("9"));
    EXPECT_EQ(f.port.lastWrite(), request(10));

    // 13 lies past the end at 12, so it is not shown and the walk stops. Four requests have gone
    // out by then: 5, 6, 7 and 10. Ticket 12 never arrived, so the save button stays off.
    f.port.deliver(ticketReply({13}));
    EXPECT_TRUE(rowEmpty(g, 6));
    EXPECT_EQ(f.port.writes.size(), 4u);
    EXPECT_FALSE(f.w.BtnTFSave.enabled());
    // A reply below the range would land in row 2 - 5 + 1 = -2; it must change neither the header
    // nor the walk.
    f.port.deliver(ticketReply({2}));
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("Broj"));
    EXPECT_EQ(f.port.writes.size(), 4u);
    EXPECT_FALSE(f.w.BtnTFSave.enabled());
}

TEST(TicketHistory, ShortReplyReadsItsMissingFieldsAsZero) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "1", "1");
    // The number and one more byte (the number alone is the request's echo).
    f.port.deliver(FormFixture::frame(Code::ReadTicket, {1, 0, 0}));
    const Grid& g = f.w.sgKarte;
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("1"));
    // Day 0 and month 0 make no date, so the raw numbers are shown.
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("0.0.0"));
    EXPECT_EQ(g.cell(7, 1), QStringLiteral("0"));
    EXPECT_EQ(g.cell(8, 1), QStringLiteral("0"));
    EXPECT_TRUE(f.dialogs.errors.empty());
}

TEST(TicketHistory, WalkKeepsTheRecordsAsRead) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "5", "8");
    // The stamp cannot exist and several fields hold the largest value their bytes allow. The
    // records must keep these numbers as they came, without the replacement text the grid uses for
    // bad dates.
    Ticket odd{5, {60, 25, 31, 4, 26}, 65535, 3000, 65535, 4294967295u, 10000, 255};
    f.port.deliver(ticketReply(odd));
    f.port.deliver(ticketReply({8}));
    const std::vector<TicketRecord> expected{
        {5, {60, 25, 31, 4, 26}, 65535, 3000, 65535, 4294967295LL, 10000, 255},
        {8, {5, 14, 3, 2, 7}, 41, 2999, 17, 123456, 0, 3},
    };
    EXPECT_EQ(f.form.ticketHistory.records(), expected);
    EXPECT_TRUE(f.w.BtnTFSave.enabled());
    // A new range drops the old records at the click, before a reply comes in, and ticket 11
    // outside 9 to 10 adds none.
    startRead(f, "9", "10");
    EXPECT_TRUE(f.form.ticketHistory.records().empty());
    f.port.deliver(ticketReply({11}));
    EXPECT_TRUE(f.form.ticketHistory.records().empty());
}

TEST(TicketHistory, ShortReplyGivesARecordWithItsMissingFieldsZero) {
    Payload full;
    full.u16(7).stamp(5, 14, 3, 2, 7).u8(0xEE).u16(0x0102).u16(0x0304).u16(0x0506);
    full.u32(0x0708090A).u16(0x0B0C).u8(9);
    struct Case {
        int length;  // payload bytes the reply carries
        TicketRecord expected;
    };
    // The bytes differ from one another, so a cut inside a field shows which part arrived. With 11
    // bytes only the low byte of the article is there, and 0x0304 reads as 0x04; with 17 the total
    // lacks its top byte, and 0x0708090A reads as 0x08090A.
    const Case cases[] = {
        {3, {7, {5, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0}},
        {11, {7, {5, 14, 3, 2, 7}, 0x0102, 0x04, 0, 0, 0, 0}},
        {17, {7, {5, 14, 3, 2, 7}, 0x0102, 0x0304, 0x0506, 0x08090A, 0, 0}},
        {19, {7, {5, 14, 3, 2, 7}, 0x0102, 0x0304, 0x0506, 0x0708090A, 0x0C, 0}},
        {21, {7, {5, 14, 3, 2, 7}, 0x0102, 0x0304, 0x0506, 0x0708090A, 0x0B0C, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FormFixture f;
        f.enterServiceMode();
        startRead(f, "7", "7");
        f.port.deliver(FormFixture::frame(Code::ReadTicket, full.bytes.left(c.length)));
        ASSERT_EQ(f.form.ticketHistory.records().size(), 1u);
        EXPECT_EQ(f.form.ticketHistory.records()[0], c.expected);
    }
}

}  // namespace
}  // namespace tarvik::testing
