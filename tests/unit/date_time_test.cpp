#include "records/date_time.h"

#include <gtest/gtest.h>

#include "link/messages.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

// Text of the box shown when a write is refused because the chosen moment is not later than the
// floor.
const QString BadData = QStringLiteral("Greska u podacima.");

// A 0x60 reply: BCD clock (s, min, h, -, day, month, year) then the plain floor
// (day, month, year, h, min).
QByteArray clockReply(std::array<uint8_t, 6> clock, std::array<uint8_t, 5> floor) {
    // The fourth payload byte is fixed at zero and has no slot in `clock`, so clock[3] is the day
    // and lands after that filler. The whole payload is twelve bytes: seven for the clock, five
    // for the floor.
    return FormFixture::frame(0x60, {clock[0], clock[1], clock[2], 0x00, clock[3], clock[4],
                                     clock[5], floor[0], floor[1], floor[2], floor[3], floor[4]});
}

// 3 March 2026, 10:15 as the floor.
constexpr std::array<uint8_t, 5> March3At1015{3, 3, 26, 10, 15};

// A form in service mode that has read the clock, then writes `date` and `time`.
void writeClock(FormFixture& f, QDate date, QTime time) {
    f.enterServiceMode();
    // Without this read the write button would still be disabled. The clock delivered, 1 January
    // 2026 at midnight, only fills the pickers and is overwritten below; the floor of 3 March 2026
    // 10:15 stays in force, so callers must pass a later moment if the write is to go out.
    f.w.BtnReadDateTime.click();
    f.port.deliver(clockReply({0, 0, 0, 1, 1, 0x26}, March3At1015));
    f.w.dtpSetDate.setDate(date);
    f.w.dtpSetTime.setTime(time);
    f.w.BtnWriteDateTime.click();
}

// The name becomes part of the generated test name, where gtest accepts only letters, digits and
// underscores.
struct LocaleCase {
    const char* name;
    FixedRegional regional;
};

// Runs its tests under a comma locale and a point locale, since neither the decoding nor the bytes
// sent may change with the regional settings.
class DateTimeLocales : public ::testing::TestWithParam<LocaleCase> {};

// Impossible clock fields are replaced rather than refused, so even a printer with a broken clock
// leaves the pickers filled and the write button open.
TEST_P(DateTimeLocales, ReadDecodesTheBcdClockWithItsReplacements) {
    struct Case {
        const char* what;
        std::array<uint8_t, 6> clock;  // s, min, h, day, month, year (BCD)
        QDate date;
        QTime time;
    };
    // Each BCD byte holds two decimal digits, so 0x18, 0x45, 0x30 read as 18:45:30 and year 0x26
    // as 2026. A day past the month's end becomes 1 with month and year kept, but 29 February
    // outside a leap year drops the whole date to 1 January 2004. In the time, a bad field becomes
    // 0 and the others stay: 0x24, 0x30 gives 00:30.
    const Case cases[] = {
        {"plain", {0x30, 0x45, 0x18, 0x21, 0x12, 0x26}, QDate(2026, 12, 21), QTime(18, 45, 30)},
        {"year 00 reads as 2004",
         {0x00, 0x00, 0x00, 0x15, 0x06, 0x00},
         QDate(2004, 6, 15),
         QTime(0, 0)},
        {"29 February 2025 gives 1 January 2004",
         {0x00, 0x30, 0x12, 0x29, 0x02, 0x25},
         QDate(2004, 1, 1),
         QTime(12, 30)},
        {"31 April gives 1 April",
         {0x59, 0x59, 0x23, 0x31, 0x04, 0x26},
         QDate(2026, 4, 1),
         QTime(23, 59, 59)},
        {"hour 24 gives 0", {0x00, 0x30, 0x24, 0x01, 0x01, 0x27}, QDate(2027, 1, 1), QTime(0, 30)},
        {"second 60 and minute 60 give 0",
         {0x60, 0x60, 0x10, 0x29, 0x02, 0x28},
         QDate(2028, 2, 29),
         QTime(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f(GetParam().regional);
        f.enterServiceMode();
        f.w.BtnReadDateTime.click();
        // The request has no payload: just the command 0x60 between the leading 0x5f and the
        // closing 0x0d.
        EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f60000d"));
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Molimo sacekajte..."));
        // Still closed while the reply is outstanding, because there is no floor yet to compare a
        // write with.
        EXPECT_FALSE(f.w.BtnWriteDateTime.enabled());
        f.port.deliver(clockReply(c.clock, March3At1015));
        EXPECT_EQ(f.w.dtpSetDate.date(), c.date);
        EXPECT_EQ(f.w.dtpSetTime.time(), c.time);
        EXPECT_TRUE(f.w.BtnWriteDateTime.enabled());
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
        EXPECT_EQ(f.w.PBar.position(), 0);
        EXPECT_TRUE(f.w.page.enabled());
    }
}

// The write uses plain binary although the clock is read as BCD, so the two directions must not
// share one conversion. The 999 milliseconds in the picker leave no trace in the frame.
TEST_P(DateTimeLocales, WriteSendsPlainNumbers) {
    FormFixture f(GetParam().regional);
    writeClock(f, QDate(2026, 12, 21), QTime(18, 45, 30, 999));
    ASSERT_TRUE(f.dialogs.boxes.empty());
    // The seven values after the 07 are 0x1e = 30 s, 0x2d = 45 min, 0x12 = 18 h, a zero, then 0x15
    // = 21, 0x0c = 12 and 0x1a = 26 for the date. This is the byte order of the clock reply.
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f6507"
                                                      "1e2d1200150c1a"
                                                      "0d"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Upis u toku. Molimo sacekajte..."));
    EXPECT_FALSE(f.w.page.enabled());
    f.port.deliver(FormFixture::frame(0x65, {0}));
    // The clock is read back before success is shown.
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f60000d"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Provera upisa u toku..."));
    // The printer's acknowledgement alone does not unlock the page; that waits for the clock read
    // back, so the user cannot start another action in between.
    EXPECT_FALSE(f.w.page.enabled());
    f.port.deliver(clockReply({0x30, 0x45, 0x18, 0x21, 0x12, 0x26}, March3At1015));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// The clock read back must show the moment sent, run on since the printer set it (between the
// write's send and its ack) until it read it (between the read-back's send and its answer),
// within 2 s; otherwise the box shows what the printer's clock says and the pickers keep what
// the user asked for. The printer reads its clock when it takes the request, so an answer that
// comes late shows the clock of that moment.
TEST_P(DateTimeLocales, WriteIsVerifiedByReadingTheClockBack) {
    struct Case {
        const char* what;
        int ackAfterMs;                // from the write's send to its ack
        int answerAfterMs;             // from the read-back's send to its answer
        std::array<uint8_t, 6> clock;  // the printer's clock, BCD
        bool held;
    };
    const Case cases[] = {
        {"exact", 0, 0, {0x30, 0x45, 0x18, 0x21, 0x12, 0x26}, true},
        {"an answer 4 s late, the clock read as the request came",
         0,
         4000,
         {0x30, 0x45, 0x18, 0x21, 0x12, 0x26},
         true},
        {"an answer 4 s late, the clock read as it went",
         0,
         4000,
         {0x34, 0x45, 0x18, 0x21, 0x12, 0x26},
         true},
        {"an answer 10 s late, 2 s ahead of that",
         0,
         10000,
         {0x42, 0x45, 0x18, 0x21, 0x12, 0x26},
         true},
        {"an answer 10 s late, 3 s ahead of that",
         0,
         10000,
         {0x43, 0x45, 0x18, 0x21, 0x12, 0x26},
         false},
        {"an ack 15 s late, the clock set as the write came",
         15000,
         0,
         {0x45, 0x45, 0x18, 0x21, 0x12, 0x26},
         true},
        {"an ack 15 s late, the clock set as the ack went",
         15000,
         0,
         {0x30, 0x45, 0x18, 0x21, 0x12, 0x26},
         true},
        {"an ack 15 s late, 3 s ahead of what it allows",
         15000,
         0,
         {0x48, 0x45, 0x18, 0x21, 0x12, 0x26},
         false},
        {"two seconds behind", 0, 0, {0x28, 0x45, 0x18, 0x21, 0x12, 0x26}, true},
        {"three seconds behind", 0, 4000, {0x27, 0x45, 0x18, 0x21, 0x12, 0x26}, false},
        {"the old time", 0, 0, {0x00, 0x00, 0x00, 0x01, 0x01, 0x26}, false},
        {"another day", 0, 0, {0x30, 0x45, 0x18, 0x22, 0x12, 0x26}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f(GetParam().regional);
        writeClock(f, QDate(2026, 12, 21), QTime(18, 45, 30));
        f.wallClock = f.wallClock.addMSecs(c.ackAfterMs);
        f.port.deliver(FormFixture::frame(0x65, {0}));
        ASSERT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f60000d"));
        f.wallClock = f.wallClock.addMSecs(c.answerAfterMs);
        f.port.deliver(clockReply(c.clock, March3At1015));
        EXPECT_EQ(f.w.dtpSetDate.date(), QDate(2026, 12, 21));
        EXPECT_EQ(f.w.dtpSetTime.time(), QTime(18, 45, 30));
        EXPECT_TRUE(f.w.page.enabled());
        if (c.held) {
            EXPECT_TRUE(f.dialogs.boxes.empty());
            EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
            continue;
        }
        const auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); };
        const QDate date(2000 + bcd(c.clock[5]), bcd(c.clock[4]), bcd(c.clock[3]));
        const QTime time(bcd(c.clock[2]), bcd(c.clock[1]), bcd(c.clock[0]));
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(
            f.dialogs.boxes[0].text,
            QStringLiteral("Sat kase nije podesen: kasa pokazuje %1 %2.")
                .arg(GetParam().regional.shortDate(date), GetParam().regional.longTime(time)));
        EXPECT_NE(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
    }
}

// The lambda names the runs after their locale, so a failure reads "comma" or "point" instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Locales, DateTimeLocales,
                         ::testing::Values(LocaleCase{"comma", FixedRegional::comma()},
                                           LocaleCase{"point", FixedRegional::point()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The moment must be strictly later than the floor, compared down to the second. The floor has no
// seconds and counts as 10:15:00, so 10:15:00 is refused and 10:15:01 is accepted.
TEST(DateTime, ClockFloorRefusesMomentsNotLaterThanIt) {
    struct Case {
        const char* what;
        std::array<uint8_t, 5> floor;
        QDate date;
        QTime time;
        bool accepted;
    };
    // An impossible floor date falls to 1 January 2004, unlike the BCD clock, where 31 April
    // becomes 1 April; otherwise the 2004 row would be refused. In the last row the floor day 0x12
    // is 18 in plain binary, so 17 March is too early. Decoded as BCD it would be 12 and the write
    // would wrongly pass.
    const Case cases[] = {
        {"a minute before the floor", March3At1015, QDate(2026, 3, 3), QTime(10, 14), false},
        {"the floor itself", March3At1015, QDate(2026, 3, 3), QTime(10, 15), false},
        {"a minute after the floor", March3At1015, QDate(2026, 3, 3), QTime(10, 16), true},
        {"a second after the floor", March3At1015, QDate(2026, 3, 3), QTime(10, 15, 1), true},
        {"late on the day before", March3At1015, QDate(2026, 3, 2), QTime(23, 59, 59), false},
        {"early on the day after", March3At1015, QDate(2026, 3, 4), QTime(0, 0), true},
        {"floor 31 April falls back to 1 January 2004",
         {31, 4, 26, 10, 15},
         QDate(2004, 1, 1),
         QTime(10, 16),
         true},
        {"floor 31 April: 2003 is refused",
         {31, 4, 26, 10, 15},
         QDate(2003, 12, 31),
         QTime(23, 59),
         false},
        {"floor hour 24 falls back to midnight",
         {3, 3, 26, 24, 0},
         QDate(2026, 3, 3),
         QTime(0, 0, 1),
         true},
        {"floor plain 0x12 is day 18, not 12",
         {0x12, 3, 26, 0, 0},
         QDate(2026, 3, 17),
         QTime(12, 0),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        f.w.BtnReadDateTime.click();
        f.port.deliver(clockReply({0, 0, 0, 1, 1, 0x26}, c.floor));
        // Drops the read request, so that the list afterwards holds just what the write click
        // sent.
        f.port.writes.clear();
        f.w.dtpSetDate.setDate(c.date);
        f.w.dtpSetTime.setTime(c.time);
        f.w.BtnWriteDateTime.click();
        if (c.accepted) {
            EXPECT_TRUE(f.dialogs.boxes.empty());
            ASSERT_EQ(f.port.writes.size(), 1u);
            // Index 0 is the leading 0x5f, so the command byte is at index 1.
            EXPECT_EQ(f.port.lastWrite()[1], char(0x65));
        } else {
            EXPECT_TRUE(f.port.writes.empty());
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
            EXPECT_EQ(f.dialogs.boxes[0].text, BadData);
            EXPECT_EQ(f.w.dtpSetDate.date(), c.date) << "the pickers keep the user's choice";
            EXPECT_EQ(f.w.dtpSetTime.time(), c.time);
            EXPECT_TRUE(f.w.page.enabled());
        }
    }
}

// The printer holds the years 2001 to 2099 (the year goes out as year - 2000 in one byte, and a 0
// there reads as 2004): a date outside them is refused before anything is sent.
TEST(DateTime, OnlyDatesThePrinterHoldsAreWritten) {
    struct Case {
        QDate date;
        const char* sent;  // the request's payload; empty when refused
    };
    const Case cases[] = {
        {QDate(2026, 3, 4), "0000000004031a"},
        {QDate(2099, 12, 31), "000000001f0c63"},
        {QDate(2100, 1, 1), ""},
        {QDate(2260, 1, 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        FormFixture f;
        writeClock(f, c.date, QTime(0, 0, 0));
        if (*c.sent != '\0') {
            EXPECT_TRUE(f.dialogs.boxes.empty());
            EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(0x65, QByteArray::fromHex(c.sent)));
            continue;
        }
        EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f60000d")) << "only the clock read";
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
        EXPECT_EQ(f.dialogs.boxes[0].text,
                  QStringLiteral("Kasa cuva samo datume od 2001. do 2099. godine."));
        EXPECT_EQ(f.w.dtpSetDate.date(), c.date) << "the pickers keep the user's choice";
        EXPECT_TRUE(f.w.page.enabled());
    }
}

// How far the printer's clock is off the computer's after a write, from when the printer can
// have set it and what the read-back showed.
TEST(DateTime, OffsetAfterAWriteIsBoundedByBothExchanges) {
    const QDateTime start(QDate(2026, 12, 21), QTime(18, 45, 30));
    const QDateTime asked(start.date(), start.time(), Qt::UTC);
    struct Case {
        const char* what;
        int ackMs;       // the write's ack, after its send
        int answerMs;    // the read-back's answer, after its send (as the ack came)
        int heldMs;      // the clock shown, after the moment asked
        qint64 leastMs;  // the printer's clock ahead of the computer's, at least
        qint64 mostMs;   // and at most
    };
    const Case cases[] = {
        {"all at once", 0, 0, 0, 0, 0},
        {"set as the write came, acked 4 s late", 4000, 0, 4000, 0, 0},
        {"set again by a re-send 15 s late", 15000, 0, 0, -15000, -14001},
        {"the read-back answered 4 s late", 0, 4000, 0, 0, 0},
        {"both late", 15000, 4000, 0, -15000, -14001},
        {"a clock the write cannot have set: what it shows counts", 0, 0, 10000, 10000, 10999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DateTimeRecord::WriteTimes times;
        times.asked = asked;
        times.sent = start;
        times.acked = start.addMSecs(c.ackMs);
        times.readSent = times.acked;
        times.answered = times.readSent.addMSecs(c.answerMs);
        times.held = asked.addMSecs(c.heldMs);
        const DateTimeRecord::Offset offset = DateTimeRecord::offsetAfter(times);
        EXPECT_EQ(offset.leastMs, c.leastMs);
        EXPECT_EQ(offset.mostMs, c.mostMs);
    }
}

TEST(DateTime, OutsideServiceModeAndInRestrictedMode) {
    FormFixture f;
    f.w.BtnCom.click();
    EXPECT_FALSE(f.w.BtnReadDateTime.enabled());
    // The button is disabled, so the handler is called directly to show that it checks for service
    // mode itself.
    f.form.dateTime.BtnReadDateTimeClick();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Uredjaj nije u servisnom rezimu"));
    f.form.dateTime.BtnWriteDateTimeClick();
    // Still the one box from the read: the write handler returns without a message and without
    // sending anything.
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(f.port.writes.empty());

    // Restricted service mode still reads and sets the clock.
    f.w.BtnServiceMode.click();
    f.port.deliver(FormFixture::frame(0xFD, {familyHigh(), familyLow()}));
    EXPECT_TRUE(f.w.BtnReadDateTime.enabled());
    // Entering service mode does not open the write; a clock reply has to arrive first, as in full
    // service mode.
    EXPECT_FALSE(f.w.BtnWriteDateTime.enabled());
    f.w.BtnReadDateTime.click();
    f.port.deliver(clockReply({0, 0, 0x10, 0x03, 0x03, 0x26}, March3At1015));
    EXPECT_TRUE(f.w.BtnWriteDateTime.enabled());
}

// A reply with three of the twelve payload bytes must be dropped as a whole. Taking its missing
// floor bytes as zeros would lower the floor and let an earlier moment through.
TEST(DateTime, ShortReplyNeitherLowersTheFloorNorOpensTheWrite) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnReadDateTime.click();
    f.port.deliver(clockReply({0, 0, 0, 1, 1, 0x26}, March3At1015));
    f.w.BtnReadDateTime.click();
    f.port.deliver(FormFixture::frame(0x60, {0x30, 0x45, 0x18}));
    EXPECT_TRUE(f.w.page.enabled());
    f.w.dtpSetDate.setDate(QDate(2026, 3, 3));
    // 10:00 lies before the kept floor of 10:15, so the write goes out only if the short reply
    // disturbed that floor.
    f.w.dtpSetTime.setTime(QTime(10, 0));
    f.port.writes.clear();
    f.w.BtnWriteDateTime.click();
    EXPECT_TRUE(f.port.writes.empty()) << "the floor of the last whole reply still holds";

    // This form has never had a whole reply, so there is no earlier floor to fall back on and the
    // write must stay closed.
    FormFixture fresh;
    fresh.enterServiceMode();
    fresh.w.BtnReadDateTime.click();
    fresh.port.deliver(FormFixture::frame(0x60, {0x30, 0x45, 0x18}));
    EXPECT_FALSE(fresh.w.BtnWriteDateTime.enabled());
    EXPECT_EQ(fresh.w.dtpSetDate.date(), QDate(2026, 12, 21)) << "the pickers keep theirs";
    // The user is told; the status line does not keep saying "please wait".
    ASSERT_EQ(fresh.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fresh.dialogs.boxes[0].text, IncompleteReplyText);
    EXPECT_NE(fresh.w.edtStatus.text(), PleaseWaitText);
}

}  // namespace
}  // namespace tarvik::testing
