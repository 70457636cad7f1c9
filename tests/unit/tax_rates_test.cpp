/*
 * Reads the printer's tax-rate record into a grid and its neighbouring controls, sends it back,
 * and checks both directions byte by byte. Record models the 46 bytes and builds the read reply
 * and the write request, so a test changes one field and compares whole frames. A read has to come
 * first, because it turns the write button on; a click that sends or refuses the record turns it
 * off again. A write is followed by a read-back that is compared with what was sent. The
 * parameterised tests run under a comma and a point locale, the plain ones under a single setting.
 */
#include "records/tax_rates.h"

#include <gtest/gtest.h>

#include <functional>

#include "link/encodings.h"
#include "link/messages.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

// One text covers any rate that is out of range; it does not say which cell is wrong.
const QString BadData = QStringLiteral("Greska u podacima.");
// What a cell shows for a rate of 10000 or more, 0xFFFF included. The comma is fixed and does not
// follow the locale.
const QString EmptyRate = QStringLiteral("**,**");

// The 46-byte tax-rate record.
struct Record {
    // Hundredths of a percent, so 1800 is 18 %; 0xFFFF means that the rate is empty.
    std::array<uint16_t, 9> rates{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                  0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // The year is counted from 2000. These values equal the fixture's own date and time, so a test
    // that must tell the two apart sets others.
    uint8_t day = 21, month = 12, year = 26, hour = 18, minute = 45;
    // The printing check box is ticked for exactly 1; 2 leaves it clear.
    uint8_t print = 0;
    // Room for 11 bytes, without a terminator when all are used.
    QByteArray text;
    // Last byte of the record, shown by the EJ check box.
    uint8_t second = 0;

    QByteArray bytes() const {
        // Zero-filled first, so the reserved bytes 18 to 26, byte 30 and the unused end of the
        // text stay 0 without being named.
        QByteArray b(46, '\0');
        for (int i = 0; i < 9; ++i) {
            // Low byte first: 1800 is 0x0708 and goes out as 08 07.
            b[2 * i] = char(rates[size_t(i)] & 0xFF);
            b[2 * i + 1] = char(rates[size_t(i)] >> 8);
        }
        b[27] = char(day);
        b[28] = char(month);
        b[29] = char(year);
        b[31] = char(hour);
        b[32] = char(minute);
        b[33] = char(print);
        // A text that runs past the end makes the array longer; the resize after it cuts the
        // record back to 46 bytes.
        b.replace(34, text.size(), text);
        b.resize(46);
        // Set after the text, which starts at 34 and reaches this byte from its twelfth character
        // on; in the other order a long text would overwrite the flag.
        b[45] = char(second);
        return b;
    }
    QByteArray reply() const { return FormFixture::frame(0x70, bytes()); }
    // The write request: length byte 45 before the 46 record bytes.
    QByteArray request() const {
        // Put together by hand because the length byte does not equal the number of bytes that
        // follow. The whole frame is 3 + 46 + 1 = 50 bytes.
        return QByteArray::fromHex("5f752d") + bytes() + QByteArray::fromHex("0d");
    }
};

struct LocaleCase {
    // Becomes the suffix of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    FixedRegional regional;
    // Must be the decimal mark of `regional`, since local() builds the expected cell texts with
    // it.
    QChar dec;
};

class TaxRatesLocales : public ::testing::TestWithParam<LocaleCase> {
  protected:
    QString local(const char* text) const {
        // "8.5" becomes "8,5" under the comma locale; a text without a point is returned as it is.
        return QString::fromLatin1(text).replace(QLatin1Char('.'), GetParam().dec);
    }
};

// A form in service mode that has read `record`, so the write button is on.
void readRecord(FormFixture& f, const Record& record) {
    f.enterServiceMode();
    f.w.btnTGRead.click();
    f.port.deliver(record.reply());
    // Forgets the read request, so a later count of one means the write alone.
    f.port.writes.clear();
}

TEST_P(TaxRatesLocales, ReadRequestIsFiveBytesAlsoWhenResent) {
    FormFixture f(GetParam().regional);
    f.enterServiceMode();
    f.w.btnTGRead.click();
    ASSERT_EQ(f.port.writes.size(), 1u);
    // The length byte is 00, yet one more 00 precedes the end byte. The re-send must repeat all
    // five bytes, not a four-byte frame worked out from the length.
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f7000000d"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Molimo sacekajte..."));
    EXPECT_FALSE(f.w.page.enabled());
    f.clock.advance(5000);
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f7000000d"));
}

TEST_P(TaxRatesLocales, RateCellsShowTheLocaleForm) {
    Record r;
    // The limits sit side by side: 9999 is the largest rate shown as a number and 10000 the first
    // shown as empty. Trailing zeros are dropped, so 850 gives 8.5 and 2000 gives 20.
    r.rates = {0x0708, 850, 9999, 10000, 0xFFFF, 0, 1, 2000, 105};
    FormFixture f(GetParam().regional);
    readRecord(f, r);
    const QStringList expected{"18", local("8.5"),  local("99.99"), EmptyRate,    EmptyRate,
                               "0",  local("0.01"), "20",           local("1.05")};
    for (int i = 1; i <= 9; ++i) {
        // Grid rows count from 1 and the expected list from 0.
        EXPECT_EQ(f.w.sgTaxGroups.cell(1, i), expected[i - 1]) << "rate " << i;
    }
    EXPECT_TRUE(f.w.btnTGWrite.enabled());
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_TRUE(f.w.page.enabled());
}

TEST_P(TaxRatesLocales, ReadBackWriteSendsTheSameRecord) {
    Record r;
    r.rates = {1800, 850, 9999, 10000, 0xFFFF, 0, 1, 2000, 1234};
    r.print = 1;
    r.second = 1;
    r.text = "PIB 1234567";  // 11 bytes, no terminator
    FormFixture f(GetParam().regional);
    readRecord(f, r);
    f.w.btnTGWrite.click();
    Record back = r;
    // The record is rebuilt from what the controls show, so a value the grid cannot show is not
    // preserved.
    back.rates[3] = 0xFFFF;  // 10000 showed as an empty rate
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.lastWrite(), back.request());
    EXPECT_EQ(f.port.lastWrite().size(), 50);
    EXPECT_FALSE(f.w.btnTGWrite.enabled()) << "every write needs a fresh read";
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Upis u toku. Molimo sacekajte..."));
    // The printer's acknowledgement of the write. It does not end the job: it triggers the
    // read-back, and success is shown only after that.
    f.port.deliver(FormFixture::frame(0x75, {0}));
    // The record is read back before success is shown.
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f7000000d"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Provera upisa u toku..."));
    // The answer has to match what was sent, with the empty fourth rate, and not the record first
    // read.
    f.port.deliver(back.reply());
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.w.btnTGWrite.enabled()) << "the read-back opens the write again";
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// What the printer holds after the write is compared with what was sent; the box names each
// part that differs, and the controls keep what the user asked for.
TEST_P(TaxRatesLocales, WriteIsVerifiedByReadingTheRecordBack) {
    struct Case {
        const char* what;
        // Applied to a copy of the sent record, so `r` remains the reference for the repeated
        // write.
        std::function<void(Record&)> change;  // how the printer's record differs
        QString differs;                      // empty: it does not
    };
    const QString a = TaxLetters()[0];
    const QString e = TaxLetters()[4];
    // Differing parts are listed as rates, then date, then time, and two of them are joined by " i
    // ". Hour and minute share the single word "vreme", so a changed minute alone reports the
    // time.
    const Case cases[] = {
        {"held as sent", [](Record&) {}, {}},
        {"rate A", [](Record& r) { r.rates[0] = 1700; }, QStringLiteral("stopa %1").arg(a)},
        {"rates A and E",
         [](Record& r) {
             r.rates[0] = 1700;
             r.rates[4] = 0;
         },
         QStringLiteral("stopa %1 i stopa %2").arg(a, e)},
        {"the minute", [](Record& r) { r.minute = 46; }, QStringLiteral("vreme")},
        {"rate A and the date",
         [](Record& r) {
             r.rates[0] = 1700;
             r.day = 22;
         },
         QStringLiteral("stopa %1 i datum").arg(a)},
        {"the date and the hour",
         [](Record& r) {
             r.day = 22;
             r.hour = 9;
         },
         QStringLiteral("datum i vreme")},
        {"the print flag", [](Record& r) { r.print = 0; }, QStringLiteral("oznake")},
        {"the text", [](Record& r) { r.text = "PIB 7654321"; }, QStringLiteral("tekst")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        // No rate here is 10000, so the grid gives back the very same record and r.request() can
        // serve as the expected frame.
        r.rates = {1800, 850, 2000, 0xFFFF, 1000, 0, 1, 2000, 1234};
        r.print = 1;
        r.text = "PIB 1234567";
        FormFixture f(GetParam().regional);
        readRecord(f, r);
        QStringList cells;
        for (int i = 1; i <= 9; ++i) {
            // Taken before the write, so the comparison below would reveal a read-back that
            // overwrote the grid.
            cells << f.w.sgTaxGroups.cell(1, i);
        }
        f.w.btnTGWrite.click();
        ASSERT_EQ(f.port.lastWrite(), r.request());
        f.port.deliver(FormFixture::frame(0x75, {0}));
        ASSERT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f7000000d"));
        Record held = r;
        c.change(held);
        f.port.deliver(held.reply());
        EXPECT_TRUE(f.w.page.enabled());
        EXPECT_TRUE(f.w.btnTGWrite.enabled());
        QStringList after;
        for (int i = 1; i <= 9; ++i) {
            after << f.w.sgTaxGroups.cell(1, i);
        }
        EXPECT_EQ(after, cells) << "the grid keeps what the user asked";
        // Holds even in the cases where the printer answers with day 22: the picker keeps the day
        // that was sent.
        EXPECT_EQ(f.w.dtpTaxGroups.date(), QDate(2026, 12, 21));
        EXPECT_EQ(f.w.dtpTGTime.time(), QTime(18, 45));
        if (c.differs.isEmpty()) {
            EXPECT_TRUE(f.dialogs.boxes.empty());
            EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
            continue;
        }
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(
            f.dialogs.boxes[0].text,
            QStringLiteral("Poreske stope nisu upisane u kasu; razlikuje se: %1.").arg(c.differs));
        EXPECT_NE(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));

        // A second click repeats the same write.
        f.port.writes.clear();
        f.w.btnTGWrite.click();
        ASSERT_EQ(f.port.writes.size(), 1u);
        // Built from the kept controls, hence equal to `r`; had the read-back been loaded into
        // them, it would carry the printer's differing values.
        EXPECT_EQ(f.port.writes[0], r.request());
    }
}

TEST_P(TaxRatesLocales, WrittenRateValues) {
    struct Case {
        const char* text;  // '.' stands for the locale's mark when `localForm`
        bool localForm;
        std::optional<uint16_t> sent;  // nothing = refused
    };
    // Halves round to the even neighbour: 8.125 is 812.5 and gives 812, while 8.375 is 837.5 and
    // gives 838. The limit applies after rounding, so 99.996 becomes 10000 and is refused. Text
    // that is no number is sent as an empty rate, not refused. A point is accepted under both
    // locales, as the rows with `localForm` false show.
    const Case cases[] = {
        {"99.99", false, 9999}, {"99.99", true, 9999}, {"18", false, 1800},
        {"8.5", true, 850},     {"8.125", false, 812}, {"8.375", false, 838},
        {"-0", false, 0},       {"0", false, 0},       {" 7.5", false, 750},
        {"1e1", false, 1000},   {"", false, 0xFFFF},   {"**,**", false, 0xFFFF},
        {"abc", false, 0xFFFF}, {"100", false, {}},    {"700", false, {}},
        {"-1", false, {}},      {"99.996", true, {}},  {"-0.01", false, {}},
    };
    for (const Case& c : cases) {
        const QString text = c.localForm ? local(c.text) : QString::fromLatin1(c.text);
        SCOPED_TRACE(text.toStdString());
        FormFixture f(GetParam().regional);
        readRecord(f, Record{});
        // Row 4 of the grid is rates[3]; the other eight stay empty, so the expected record
        // differs in one place.
        f.w.sgTaxGroups.setCell(1, 4, text);
        f.w.btnTGWrite.click();
        // Holds for both outcomes: a refused record closes the write just as a sent one does.
        EXPECT_FALSE(f.w.btnTGWrite.enabled());
        EXPECT_EQ(f.w.PBar.position(), 0);
        if (c.sent) {
            EXPECT_TRUE(f.dialogs.boxes.empty());
            Record expected;
            expected.rates[3] = *c.sent;
            ASSERT_EQ(f.port.writes.size(), 1u);
            EXPECT_EQ(f.port.lastWrite(), expected.request());
        } else {
            // The rates are checked before anything is sent, so a refusal never leaves half a
            // write behind.
            EXPECT_TRUE(f.port.writes.empty());
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
            EXPECT_EQ(f.dialogs.boxes[0].text, BadData);
            EXPECT_TRUE(f.w.page.enabled());
        }
    }
}

// Runs each TEST_P of the class twice, with "comma" and "point" as name suffixes.
INSTANTIATE_TEST_SUITE_P(
    Locales, TaxRatesLocales,
    ::testing::Values(LocaleCase{"comma", FixedRegional::comma(), QLatin1Char(',')},
                      LocaleCase{"point", FixedRegional::point(), QLatin1Char('.')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaxRates, CommaTextOnAPointLocaleIsNoNumber) {
    FormFixture f(FixedRegional::point());
    readRecord(f, Record{});
    f.w.sgTaxGroups.setCell(1, 1, QStringLiteral("8,5"));
    f.w.btnTGWrite.click();
    // "8,5" is treated like any other text under the point locale: the rate goes out empty and no
    // box appears.
    EXPECT_EQ(f.port.lastWrite(), Record{}.request());
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST(TaxRates, RecordForTheGivenDateAndTime) {
    FormFixture f;
    Record device;
    // An old date, so the date in the request can only come from the pickers set below.
    device.day = 1;
    device.month = 1;
    device.year = 20;
    readRecord(f, device);
    for (int i = 1; i <= 9; ++i) {
        // Two and a half percent is 250, or 0x00FA, which is the "fa00" that opens the expected
        // rates; each next row adds 200.
        f.w.sgTaxGroups.setCell(1, i, QString::number(i * 2) + QStringLiteral(",5"));
    }
    f.w.dtpTaxGroups.setDate(QDate(2026, 12, 21));
    // The record has no field for the seconds, so the 30 is not sent.
    f.w.dtpTGTime.setTime(QTime(18, 45, 30));
    f.w.cbPrint.setChecked(true);
    f.w.EJ.setChecked(false);
    f.w.tax_text.setText(QStringLiteral("Porez 2026 - kraj"));  // 17 characters, 11 go out
    f.w.btnTGWrite.click();
    const QByteArray expected = QByteArray::fromHex(
        "5f752d"
        "fa00"
        "c201"
        "8a02"
        "5203"
        "1a04"
        "e204"
        "aa05"
        "7206"
        "3a07"                // 2.5 % ... 18.5 %
        "000000000000000000"  // reserved
        "150c1a"
        "00"
        "122d"                    // 21.12.2026, 18:45
        "01"                      // print flag
        "506f72657a203230323620"  // "Porez 2026 "
        "00"                      // second flag
        "0d");
    // Guards the literal above: a mistyped byte count fails here instead of as an unclear
    // mismatch.
    ASSERT_EQ(expected.size(), 50);
    EXPECT_EQ(f.port.lastWrite(), expected);
}

TEST(TaxRates, ReplyDateTimeFlagsAndText) {
    struct Case {
        const char* what;
        uint8_t day, month, year, hour, minute;
        QDate date;  // null: pickers unchanged
        QTime time;
    };
    const QDate keptDate(2026, 12, 21);  // the fixture's "today"
    const QTime keptTime(18, 45, 30);
    // Each field is first brought into range on its own: day 0 or 32 becomes 1, month 13 becomes
    // 1, year 0 or 100 becomes 2004, hour 24 and minute 60 become 0. If the result is still no
    // calendar date, such as 31 April, the whole date becomes 1 January 2006 while the time is
    // kept.
    const Case cases[] = {
        {"plain", 5, 6, 27, 7, 8, QDate(2027, 6, 5), QTime(7, 8)},
        {"day byte FF leaves the pickers", 0xFF, 6, 27, 7, 8, QDate(), QTime()},
        {"31 April gives 1 January 2006", 31, 4, 26, 7, 8, QDate(2006, 1, 1), QTime(7, 8)},
        {"29 February 2025 gives 1 January 2006", 29, 2, 25, 0, 0, QDate(2006, 1, 1), QTime(0, 0)},
        {"29 February 2028 stands", 29, 2, 28, 0, 0, QDate(2028, 2, 29), QTime(0, 0)},
        {"year 0 reads as 2004, day 0 and month 13 as 1", 0, 13, 0, 24, 60, QDate(2004, 1, 1),
         QTime(0, 0)},
        {"day 32 and year 100", 32, 5, 100, 23, 59, QDate(2004, 5, 1), QTime(23, 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        r.day = c.day;
        r.month = c.month;
        r.year = c.year;
        r.hour = c.hour;
        r.minute = c.minute;
        // Checked in each case, the FF one included: a missing date leaves only the pickers alone,
        // not the rates.
        r.rates[0] = 1800;
        r.print = 2;
        r.second = 1;
        // A zero byte ends the text, so "xyz" must not appear. The explicit size 4 is needed
        // because the constructor would otherwise stop at that zero.
        r.text = QByteArray::fromHex("cfc8c1") + QByteArray("\0xyz", 4);
        FormFixture f;
        readRecord(f, r);
        EXPECT_EQ(f.w.dtpTaxGroups.date(), c.date.isNull() ? keptDate : c.date);
        EXPECT_EQ(f.w.dtpTGTime.time(), c.time.isNull() ? keptTime : c.time);
        EXPECT_EQ(f.w.sgTaxGroups.cell(1, 1), QStringLiteral("18"));
        EXPECT_FALSE(f.w.cbPrint.checked()) << "only 1 sets the print flag";
        EXPECT_TRUE(f.w.EJ.checked());
        EXPECT_EQ(f.w.tax_text.text(), QString::fromUtf8("ПИБ"));
    }
}

TEST(TaxRates, ButtonsFollowTheServiceMode) {
    FormFixture f;
    f.w.BtnCom.click();
    // Calls the handler directly, since the button itself is off outside service mode.
    f.form.taxRates.btnTGReadClick();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Uredjaj nije u servisnom rezimu"));
    f.form.taxRates.btnTGWriteClick();
    // Still one box: the write handler returns silently where the read handler explains itself.
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(f.port.writes.empty());

    // Restricted service mode: neither read nor write, even when a reply turns up.
    f.w.BtnServiceMode.click();
    f.port.deliver(FormFixture::frame(0xFD, {familyHigh(), familyLow()}));
    EXPECT_FALSE(f.w.btnTGRead.enabled());
    // No read was sent, so this record answers nothing; it must not open the write.
    f.port.deliver(Record{}.reply());
    EXPECT_FALSE(f.w.btnTGWrite.enabled());
}

TEST(TaxRates, ShortReplyChangesNothing) {
    FormFixture f;
    f.enterServiceMode();
    f.w.sgTaxGroups.setCell(1, 1, QStringLiteral("18"));
    f.w.btnTGRead.click();
    // A well-formed frame that holds just the nine rates. They could all be decoded, but a record
    // that is not complete changes no control.
    f.port.deliver(FormFixture::frame(0x70, Record{}.bytes().left(18)));
    EXPECT_EQ(f.w.sgTaxGroups.cell(1, 1), QStringLiteral("18"));
    EXPECT_FALSE(f.w.btnTGWrite.enabled());
    EXPECT_TRUE(f.w.page.enabled());
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, IncompleteReplyText);
}

// A send the port refuses stops the write where it failed: the platform's error is shown, the
// progress bar shows the end, and the write button stays on, so the same record can be sent
// again.
TEST(TaxRates, PortRefusingTheSendKeepsTheWriteOpen) {
    FormFixture f;
    readRecord(f, Record{});
    // Closes the fake port behind the form's back. Going through BtnCom would leave service mode
    // and switch the write button off before the click.
    f.port.close();
    f.w.btnTGWrite.click();
    // A platform error goes to the separate `errors` list, not to the message boxes.
    EXPECT_EQ(f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_TRUE(f.w.btnTGWrite.enabled());
    EXPECT_EQ(f.w.PBar.position(), 0);
}

TEST(TaxRates, RefusedWriteNeedsAFreshRead) {
    FormFixture f;
    readRecord(f, Record{});
    f.w.sgTaxGroups.setCell(1, 2, QStringLiteral("100"));
    // A second bad cell, so that one box per cell would be noticed.
    f.w.sgTaxGroups.setCell(1, 3, QStringLiteral("-5"));
    f.w.btnTGWrite.click();
    EXPECT_EQ(f.dialogs.boxes.size(), 1u) << "one message for the whole record";
    EXPECT_FALSE(f.w.btnTGWrite.enabled());
    // The button is off, so this click sends nothing although the grid still holds the refused
    // values.
    f.w.btnTGWrite.click();
    EXPECT_TRUE(f.port.writes.empty());
    f.w.btnTGRead.click();
    f.port.deliver(Record{}.reply());
    EXPECT_TRUE(f.w.btnTGWrite.enabled());
    // The new read restores the printer's value, so the refused 100 is gone and the next write
    // starts from a valid record.
    EXPECT_EQ(f.w.sgTaxGroups.cell(1, 2), EmptyRate) << "the read overwrites the grid";
}

}  // namespace
}  // namespace tarvik::testing
