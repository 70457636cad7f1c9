/*
 * Tests the reading of a range of daily reports, which the form fetches one request at a time. A
 * click empties the grid and the kept records, checks the range and asks for the first report;
 * each accepted reply fills a row and a record and triggers a request for the number after it. The
 * walk ends when the last report of the range arrives, which enables the save, or earlier through
 * a later number or silence, which does not. Replies are matched by the number they carry, so
 * their order matters.
 */
#include "records/daily_reports.h"

#include <gtest/gtest.h>

#include "tests/support/form_fixture.h"
#include "tests/support/payload_builder.h"

namespace tarvik::testing {
namespace {

const QString ReadDone = QStringLiteral("Uspesno procitani podaci.");

// Minute comes first and year last, as in the reply, and the year counts from 2000. The values are
// unchecked so that impossible stamps can be sent.
struct Stamp {
    int minute, hour, day, month, year;
};

// A 0xA1 reply: number, stamp, an unread byte, tickets of the period, tickets in all, amount.
QByteArray reportReply(int number, Stamp s = {5, 14, 3, 2, 7}, int tickets = 12,
                       uint32_t total = 3456, uint64_t hundredths = 123450) {
    // The complete payload is 19 bytes: two for the number, five for the stamp, one filler, two
    // and four for the ticket counts and five for the amount. The defaults serve tests that care
    // about the number alone.
    Payload p;
    p.u16(number).u8(s.minute).u8(s.hour).u8(s.day).u8(s.month).u8(s.year).u8(0xEE);
    p.u16(tickets).u32(total).amount(hundredths);
    return FormFixture::frame(Code::ReadDailyReport, p.bytes);
}

// The low byte goes first, so 300, which is 0x012C, is sent as 2C 01.
QByteArray request(int number) {
    return FormFixture::frame(Code::ReadDailyReport, {static_cast<uint8_t>(number & 0xFF),
                                                      static_cast<uint8_t>(number >> 8)});
}

// Takes the limits as text because the parsing is under test too. On return the first request is
// out, is held behind a barrier, or was refused.
void startRead(FormFixture& f, const char* from, const char* to) {
    f.w.BNum.setText(QString::fromLatin1(from));
    f.w.BNumDo.setText(QString::fromLatin1(to));
    f.w.BtnBlockGet.click();
}

TEST(DailyReports, RangeChecksRunInOrderAndRefuseBadRanges) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;  // nullptr: accepted, the first request goes out
    };
    // The rows where several rules are broken fix the order of the checks. 0 to 3001 breaks both
    // limits and reports the start, so the lower limit comes before the upper one. abc to 0
    // reports a bad value, so parsing comes before the range rules. 3001 to 3002 complains about
    // the end, as the upper limit is tested on the end of the range. 99999999999 does not fit a
    // 32-bit integer and counts as a bad value.
    const Case cases[] = {
        {"1", "3000", nullptr},
        {"5", "5", nullptr},
        {"300", "301", nullptr},
        {"0", "10", "Pocetni dnevni izvestaj ne moze biti manji od 1!"},
        {"-3", "10", "Pocetni dnevni izvestaj ne moze biti manji od 1!"},
        {"0", "3001", "Pocetni dnevni izvestaj ne moze biti manji od 1!"},
        {"1", "3001", "Krajnji dnevni izvestaj ne moze biti veci od 3000!"},
        {"3001", "3002", "Krajnji dnevni izvestaj ne moze biti veci od 3000!"},
        {"10", "9", "Krajnji dnevni izvestaj ne moze biti manji od pocetnog!"},
        {"abc", "5", "Losa vrednost za broj dnevnog izvestaja!"},
        {"5", "abc", "Losa vrednost za broj dnevnog izvestaja!"},
        {"abc", "0", "Losa vrednost za broj dnevnog izvestaja!"},
        {"", "5", "Losa vrednost za broj dnevnog izvestaja!"},
        {"1", "", "Losa vrednost za broj dnevnog izvestaja!"},
        {"1,5", "2", "Losa vrednost za broj dnevnog izvestaja!"},
        {"1", "99999999999", "Losa vrednost za broj dnevnog izvestaja!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        FormFixture f;
        f.enterServiceMode();
        // Rows 1 and 3000 are the first and last that the widest range, 1 to 3000, can fill. Both
        // must be emptied even when the range is refused, while the header in row 0 stays.
        f.w.sgDnevni.setCell(3, 1, QStringLiteral("old"));
        f.w.sgDnevni.setCell(5, 3000, QStringLiteral("old"));
        startRead(f, c.from, c.to);
        EXPECT_TRUE(rowEmpty(f.w.sgDnevni, 1));
        EXPECT_TRUE(rowEmpty(f.w.sgDnevni, 3000));
        EXPECT_EQ(f.w.sgDnevni.cell(0, 0), QStringLiteral("Broj"));
        EXPECT_EQ(f.w.PBar.position(), 0);
        if (c.message == nullptr) {
            ASSERT_EQ(f.port.writes.size(), 1u);
            EXPECT_EQ(f.port.writes[0], request(f.form.dailyReports.ReportRangeStart()));
            EXPECT_TRUE(f.dialogs.boxes.empty());
        } else {
            EXPECT_TRUE(f.port.writes.empty());
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
            EXPECT_EQ(f.dialogs.boxes[0].text, QString::fromLatin1(c.message));
        }
    }
}

TEST(DailyReports, RequestCarriesTheNumberLowByteFirst) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "300", "301");
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5fa1022c010d"));
    f.port.writes.clear();
    // The first read is still in flight: the second goes behind a barrier.
    startRead(f, "5", "5");
    // The new request is written only after the barrier has been answered, which keeps a late
    // answer to the first read from being taken for the second.
    EXPECT_TRUE(f.answerBarrier());
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5fa10205000d"));
}

struct LocaleCase {
    const char* name;
    FixedRegional regional;
};

class DailyReportsLocales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DailyReportsLocales, ReplyFillsItsRowWithNumbersStampAndAmount) {
    const Regional& regional = GetParam().regional;
    const QChar dec = regional.decimalSeparator();
    struct Case {
        const char* what;
        Stamp stamp;
        uint64_t hundredths;
        QString amount;   // with a comma; the point locale shows a point instead
        QString rawDate;  // empty: the stamp's date in the short date format
        QString rawTime;  // empty: the stamp's time in the long time format
    };
    // The amounts follow the rule that one trailing zero is dropped but a whole amount keeps both,
    // as in 1250 to 12,5 and 1200 to 12,00. The last two cases spoil just one half of the stamp,
    // to show that the other half keeps its locale format.
    const Case cases[] = {
        {"zero amount", {5, 14, 3, 2, 7}, 0, "0,00", "", ""},
        {"one hundredth", {5, 14, 3, 2, 7}, 1, "0,01", "", ""},
        {"ten hundredths", {5, 14, 3, 2, 7}, 10, "0,1", "", ""},
        {"twelve", {5, 14, 3, 2, 7}, 1200, "12,00", "", ""},
        {"twelve and a half", {5, 14, 3, 2, 7}, 1250, "12,5", "", ""},
        {"month 13", {5, 14, 5, 13, 7}, 1250, "12,5", "5.13.7", ""},
        {"minute 60", {60, 10, 3, 2, 7}, 1250, "12,5", "", "10:60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f(GetParam().regional);
        f.enterServiceMode();
        startRead(f, "7", "7");
        // 65535 and 4000000000 would both turn negative if the counts were read as signed 16-bit
        // and 32-bit values.
        f.port.deliver(reportReply(7, c.stamp, 65535, 4000000000u, c.hundredths));
        const Grid& g = f.w.sgDnevni;
        EXPECT_EQ(g.cell(0, 1), QStringLiteral("7"));
        // For month 13 this QDate is invalid, which does no harm because such a case supplies its
        // raw text and the date goes unused.
        const QDate date(2000 + c.stamp.year, c.stamp.month, c.stamp.day);
        const QTime time(c.stamp.hour, c.stamp.minute, 0);
        EXPECT_EQ(g.cell(1, 1), c.rawDate.isEmpty() ? regional.shortDate(date) : c.rawDate);
        EXPECT_EQ(g.cell(2, 1), c.rawTime.isEmpty() ? regional.longTime(time) : c.rawTime);
        EXPECT_EQ(g.cell(3, 1), QStringLiteral("65535"));
        EXPECT_EQ(g.cell(4, 1), QStringLiteral("4000000000"));
        QString amount = c.amount;
        amount.replace(QLatin1Char(','), dec);
        EXPECT_EQ(g.cell(5, 1), amount);
        EXPECT_TRUE(rowEmpty(g, 2));
        EXPECT_TRUE(f.w.BtnBFSave.enabled());
        EXPECT_EQ(f.w.edtStatus.text(), ReadDone);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, DailyReportsLocales,
                         ::testing::Values(LocaleCase{"comma", FixedRegional::comma()},
                                           LocaleCase{"point", FixedRegional::point()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row is the report number minus the start of the range plus one: in a walk from 5, report 9
// goes to row 5 and report 12 to row 8. The next request is counted from the number answered, not
// from the number asked for, so after the jump to 9 the form asks for 10 and never goes back for 7
// or 8.
TEST(DailyReports, WalkAsksForOneMoreThanTheReportTheDeviceAnswered) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "5", "12");
    EXPECT_EQ(f.port.lastWrite(), request(5));
    f.port.deliver(reportReply(5));
    EXPECT_EQ(f.port.lastWrite(), request(6));
    EXPECT_EQ(f.w.PBar.position(), 1);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Molimo sacekajte..."));
    f.port.deliver(reportReply(6));
    EXPECT_EQ(f.port.lastWrite(), request(7));

    // Asked for 7, the device answers 9: row 5 is filled, rows 3 and 4 stay empty.
    f.port.deliver(reportReply(9));
    const Grid& g = f.w.sgDnevni;
    EXPECT_EQ(g.cell(0, 1), QStringLiteral("5"));
    EXPECT_EQ(g.cell(0, 2), QStringLiteral("6"));
    EXPECT_TRUE(rowEmpty(g, 3));
    EXPECT_TRUE(rowEmpty(g, 4));
    EXPECT_EQ(g.cell(0, 5), QStringLiteral("9"));
    EXPECT_EQ(f.port.lastWrite(), request(10));
    // The save stays disabled in mid-walk, since the grid does not yet hold the rest of the range.
    EXPECT_FALSE(f.w.BtnBFSave.enabled());

    f.port.deliver(reportReply(10));
    f.port.deliver(reportReply(11));
    f.port.deliver(reportReply(12));
    EXPECT_EQ(g.cell(0, 8), QStringLiteral("12"));
    EXPECT_TRUE(rowEmpty(g, 9));
    EXPECT_EQ(f.port.writes.size(), 6u);  // 5, 6, 7, 10, 11, 12
    EXPECT_TRUE(f.w.BtnBFSave.enabled());
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_EQ(f.w.edtStatus.text(), ReadDone);
    EXPECT_TRUE(f.w.page.enabled());
}

TEST(DailyReports, ReplyOutsideTheRangeEndsTheWalkWithoutEnablingTheSave) {
    struct Case {
        const char* what;
        int number;
    };
    const Case cases[] = {
        {"after the range", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        startRead(f, "5", "8");
        f.port.deliver(reportReply(5));
        // The form is waiting for 6 and gets 9, which lies past the end at 8. That means no report
        // is left inside the range, so the walk stops without asking for another.
        f.port.deliver(reportReply(c.number));
        const Grid& g = f.w.sgDnevni;
        EXPECT_EQ(g.cell(0, 0), QStringLiteral("Broj"));
        EXPECT_EQ(g.cell(0, 1), QStringLiteral("5"));
        for (int r = 2; r <= 4; ++r) {
            EXPECT_TRUE(rowEmpty(g, r)) << "row " << r;
        }
        EXPECT_EQ(f.port.writes.size(), 2u);
        EXPECT_FALSE(f.w.BtnBFSave.enabled());
        EXPECT_NE(f.w.edtStatus.text(), ReadDone);
        EXPECT_TRUE(f.w.page.enabled());
        // Waiting longer than the 20000 that brings up the no-reply box elsewhere shows that no
        // request is still outstanding: nothing more is sent and no box appears.
        f.clock.advance(30000);
        EXPECT_EQ(f.port.writes.size(), 2u);
        EXPECT_TRUE(f.dialogs.boxes.empty());
    }
}

// Asked for report n, the printer may answer n or a later one; an earlier number (a copy of the
// previous answer, say) answers nothing: it is discarded and the request waits for its answer.
TEST(DailyReports, ReplyBeforeTheReportAskedForIsDiscarded) {
    // With 6 asked for, 5 repeats the previous answer inside the range, while 3 and 0 lie before
    // its start, where the row formula would give -1 and -4.
    for (const int number : {5, 3, 0}) {
        SCOPED_TRACE(number);
        FormFixture f;
        f.enterServiceMode();
        startRead(f, "5", "8");
        f.port.deliver(reportReply(5));
        f.port.deliver(reportReply(number));
        EXPECT_TRUE(rowEmpty(f.w.sgDnevni, 2));
        EXPECT_EQ(f.port.writes.size(), 2u);
        // The page is still locked because the request for 6 remains open. The real answer then
        // fills row 2 and leads to the third request.
        EXPECT_FALSE(f.w.page.enabled());
        f.port.deliver(reportReply(6));
        EXPECT_EQ(f.w.sgDnevni.cell(0, 2), QStringLiteral("6"));
        EXPECT_EQ(f.port.writes.size(), 3u);
    }
}

TEST(DailyReports, StrayRepliesFillNothingWhenNoRangeIsBeingRead) {
    FormFixture f;
    f.enterServiceMode();
    f.port.deliver(reportReply(0));
    f.port.deliver(reportReply(1));
    // After this refusal the limits 0 and 4 must not count as an active range, or the reply
    // numbered 2 below would be taken as part of it.
    startRead(f, "0", "4");  // refused
    f.port.deliver(reportReply(0));
    f.port.deliver(reportReply(2));
    EXPECT_TRUE(rowEmpty(f.w.sgDnevni, 1));
    EXPECT_EQ(f.w.sgDnevni.cell(0, 0), QStringLiteral("Broj"));
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_FALSE(f.w.BtnBFSave.enabled());
}

// The grid is emptied before the mode is looked at, so old rows disappear even though no read
// takes place.
TEST(DailyReports, ReadOutsideServiceModeEmptiesTheGridAndSendsNothing) {
    FormFixture f;
    f.w.BtnBlockGet.setEnabled(true);
    f.w.sgDnevni.setCell(0, 1, QStringLiteral("7"));
    startRead(f, "1", "2");
    EXPECT_TRUE(rowEmpty(f.w.sgDnevni, 1));
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST(DailyReports, NoReplyStopsTheWalkWhereItWas) {
    FormFixture f;
    f.enterServiceMode();
    // Disabled beforehand so that the check at the end cannot be upset by a state left from
    // entering service mode.
    f.w.BtnBFSave.setEnabled(false);
    startRead(f, "1", "3");
    f.port.deliver(reportReply(1));
    f.clock.advance(20000);
    // The silence falls on the request for report 2. One box is shown, the row already read stays,
    // and the page is released.
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.w.sgDnevni.cell(0, 1), QStringLiteral("1"));
    EXPECT_FALSE(f.w.BtnBFSave.enabled());
    EXPECT_TRUE(f.w.page.enabled());
}

// The walk keeps every report as read: raw stamps, amounts past 32 bits, the numbers the
// device answered with; a reply after the range adds nothing, and the next walk starts afresh.
TEST(DailyReports, WalkKeepsTheRecordsAsRead) {
    FormFixture f;
    f.enterServiceMode();
    startRead(f, "5", "9");
    const Stamp month13{5, 14, 5, 13, 7};
    const Stamp minute60{60, 25, 3, 2, 99};
    f.port.deliver(reportReply(5, month13, 0, 0, 0));
    // Report 6 was asked for and 7 came, so the records skip a number just as the grid leaves a
    // row empty. The counts and the amount are the largest their fields can carry, and the amount
    // needs 64 bits.
    f.port.deliver(reportReply(7, minute60, 65535, 4294967295u, 429496729599ULL));
    f.port.deliver(reportReply(8));
    f.port.deliver(reportReply(12));
    const std::vector<DailyReportRecord> expected{
        {5, {5, 14, 5, 13, 7}, 0, 0, 0},
        {7, {60, 25, 3, 2, 99}, 65535, 4294967295LL, 429496729599LL},
        {8, {5, 14, 3, 2, 7}, 12, 3456, 123450},
    };
    EXPECT_EQ(f.form.dailyReports.records(), expected);
    // The record keeps the raw month 13, and only the conversion to a moment fails.
    EXPECT_FALSE(f.form.dailyReports.records()[0].stamp.moment().has_value());

    startRead(f, "20", "20");
    // Checked before the reply is delivered, which shows that the start of a walk drops the old
    // records.
    EXPECT_TRUE(f.form.dailyReports.records().empty());
    f.port.deliver(reportReply(20));
    ASSERT_EQ(f.form.dailyReports.records().size(), 1u);
    EXPECT_EQ(f.form.dailyReports.records()[0].number, 20);
    // A refused range also leaves nothing of the walk before it.
    startRead(f, "0", "3");
    EXPECT_TRUE(f.form.dailyReports.records().empty());
}

TEST(DailyReports, ShortReplyGivesARecordWithItsMissingFieldsZero) {
    // The bytes within each multi-byte number differ, so a value cut short shows exactly which of
    // them were read.
    Payload full;
    full.u16(7).stamp(5, 14, 3, 2, 7).u8(0xEE).u16(0x0102).u32(0x03040506).u8(7).u32(0x08090A0B);
    struct Case {
        int length;  // payload bytes the reply carries
        DailyReportRecord expected;
    };
    // A cut field keeps its low bytes and the rest count as zero: 9 bytes leave 0x02 of 0x0102,
    // and 13 leave 0x040506 of 0x03040506. In the amount the hundredths byte comes before the
    // whole part, so 15 bytes give 7 and 17 give 0x0A0B * 100 + 7, or 257107. The LL suffix keeps
    // the last product, over 13 billion, from overflowing an int.
    const Case cases[] = {
        {3, {7, {5, 0, 0, 0, 0}, 0, 0, 0}},
        {9, {7, {5, 14, 3, 2, 7}, 0x02, 0, 0}},
        {13, {7, {5, 14, 3, 2, 7}, 0x0102, 0x040506, 0}},
        {15, {7, {5, 14, 3, 2, 7}, 0x0102, 0x03040506, 7}},
        {17, {7, {5, 14, 3, 2, 7}, 0x0102, 0x03040506, 0x0A0BLL * 100 + 7}},
        {19, {7, {5, 14, 3, 2, 7}, 0x0102, 0x03040506, 0x08090A0BLL * 100 + 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FormFixture f;
        f.enterServiceMode();
        startRead(f, "7", "7");
        f.port.deliver(FormFixture::frame(Code::ReadDailyReport, full.bytes.left(c.length)));
        ASSERT_EQ(f.form.dailyReports.records().size(), 1u);
        EXPECT_EQ(f.form.dailyReports.records()[0], c.expected);
        // A short reply still counts as the answer, so the one-report walk completes and the save
        // is enabled.
        EXPECT_TRUE(f.w.BtnBFSave.enabled());
    }
}

}  // namespace
}  // namespace tarvik::testing
