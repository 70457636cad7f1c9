#include "records/current_state.h"

#include <gtest/gtest.h>

#include "tests/support/form_fixture.h"
#include "tests/support/payload_builder.h"

namespace tarvik::testing {
namespace {

const QString PleaseWait = QStringLiteral("Molimo sacekajte...");
const QString ReadDone = QStringLiteral("Uspesno procitani podaci.");
const QString BadConductor = QStringLiteral("Los broj konduktera");

// The order follows the bytes of the reply, minute first, and the year counts from 2000, so {5,
// 14, 3, 2, 7} means 3 February 2007, 14:05. Plain unchecked ints let a case carry impossible
// values such as month 13 or minute 60.
struct Stamp {
    int minute, hour, day, month, year;
};

// The numbers are picked to expose decoding errors: 513 is 0x0201 and would read 258 with its
// bytes swapped, 65535 would turn negative as a signed 16-bit value, and 70000 does not fit in 16
// bits. The two stamps are five bytes each with one filler byte between them, so a decoder that
// fails to skip it shifts the whole second stamp.
QByteArray stateReply(Stamp articles, Stamp turnover) {
    Payload p;
    p.u16(513).u16(65535).u32(70000).u16(4660);
    p.stamp(articles.minute, articles.hour, articles.day, articles.month, articles.year);
    p.u8(0xEE);  // not read
    p.stamp(turnover.minute, turnover.hour, turnover.day, turnover.month, turnover.year);
    return FormFixture::frame(Code::ReadCurrentState, p.bytes);
}

// The number takes one byte and the quantity two. The amount is passed in hundredths, so 123450
// stands for 1234.50, which keeps the tests free of floating-point rounding.
QByteArray totalsReply(int number, int quantity, uint64_t hundredths) {
    return FormFixture::frame(Code::ReadConductorTotals,
                              Payload().u8(number).u16(quantity).amount(hundredths).bytes);
}

// Both requests are spelled out byte by byte instead of being built with FormFixture::frame, so
// the checks against them do not depend on that helper. The 09 in the second is the conductor
// number that the chain asks for by itself, whatever ONum holds.
const QByteArray StateRequest = QByteArray::fromHex("5fc1000d");
const QByteArray AdminTotalsRequest = QByteArray::fromHex("5f9101090d");

// A state read up to the chained totals request, the conductor fields holding earlier values.
void readStateUpToTotals(FormFixture& f) {
    f.w.ONum.setText(QStringLiteral("4"));
    f.w.OQTY.setText(QStringLiteral("17"));
    f.w.OTTL.setText(QStringLiteral("3,00"));
    f.w.BtnGetCurent.click();
    f.port.deliver(stateReply({5, 14, 3, 2, 7}, {30, 9, 28, 2, 26}));
    // A failed ASSERT returns from this helper but not from the test that called it, so the caller
    // would carry on with the chain in an unknown state.
    ASSERT_EQ(f.port.lastWrite(), AdminTotalsRequest);
}

struct LocaleCase {
    const char* name;
    FixedRegional regional;
};

class CurrentStateLocales : public ::testing::TestWithParam<LocaleCase> {};

// Walks the whole successful chain in one fixture, checking after each step, because the later
// expectations depend on the state left by the earlier ones. It runs once per locale, since dates,
// times and the decimal separator come from the regional settings.
TEST_P(CurrentStateLocales, StateReadFillsTheFieldsThenPutsTheAdministratorsAmountInCTTL) {
    const Regional& regional = GetParam().regional;
    FormFixture f(GetParam().regional);
    f.enterServiceMode();
    // Enabled by hand so that finding it disabled after the click proves that the read did it.
    f.w.btnTGWrite.setEnabled(true);
    // These three differ from the 9, 44 and 1234.50 of the later totals reply, so a chained reply
    // that wrongly landed in the conductor fields would be noticed.
    f.w.ONum.setText(QStringLiteral("4"));
    f.w.OQTY.setText(QStringLiteral("17"));
    f.w.OTTL.setText(QStringLiteral("3,00"));

    f.w.BtnGetCurent.click();
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.writes[0], StateRequest);
    EXPECT_EQ(f.w.edtStatus.text(), PleaseWait);
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_FALSE(f.w.btnTGWrite.enabled());
    // The page stays locked while a request is outstanding and is released when the chain is over,
    // which the end of this test checks.
    EXPECT_FALSE(f.w.page.enabled());

    f.port.deliver(stateReply({5, 14, 3, 2, 7}, {30, 9, 28, 2, 26}));
    EXPECT_EQ(f.w.CB.text(), QStringLiteral("513"));
    EXPECT_EQ(f.w.CT.text(), QStringLiteral("65535"));
    EXPECT_EQ(f.w.CTL.text(), QStringLiteral("70000"));
    EXPECT_EQ(f.w.CTEJ.text(), QStringLiteral("4660"));
    EXPECT_EQ(f.w.CDA.text(), regional.shortDate(QDate(2007, 2, 3)));
    EXPECT_EQ(f.w.CTA.text(), regional.longTime(QTime(14, 5, 0)));
    EXPECT_EQ(f.w.CDT.text(), regional.shortDate(QDate(2026, 2, 28)));
    EXPECT_EQ(f.w.CTT.text(), regional.longTime(QTime(9, 30, 0)));
    // The status already reports success here, although the chained totals request has just gone
    // out. Progress and the pending flag are what show that the read is still under way.
    EXPECT_EQ(f.w.edtStatus.text(), ReadDone);
    ASSERT_EQ(f.port.writes.size(), 2u);
    EXPECT_EQ(f.port.writes[1], AdminTotalsRequest);
    EXPECT_TRUE(f.form.currentState.StateTotalsPending);
    EXPECT_EQ(f.w.PBar.position(), 1);

    f.port.deliver(totalsReply(9, 44, 123450));
    // A final zero in the hundredths is dropped, so 123450 shows as 1234,5 and not 1234,50.
    EXPECT_EQ(f.w.CTTL.text(), QStringLiteral("1234") + regional.decimalSeparator() + "5");
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("4"));
    EXPECT_EQ(f.w.OQTY.text(), QStringLiteral("17"));
    EXPECT_EQ(f.w.OTTL.text(), QStringLiteral("3,00"));
    EXPECT_FALSE(f.form.currentState.StateTotalsPending);
    EXPECT_TRUE(f.w.BtnClearOp.enabled());
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_EQ(f.port.writes.size(), 2u);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// Each stamp is shown as two fields, and the date and the time are validated apart from each
// other. For month 13 with 14:05, the date falls back to the raw 5.13.7 while the time keeps its
// locale format. Raw text has no zero padding and no century, so hour 24 with minute 0 becomes
// 24:0.
TEST_P(CurrentStateLocales, EachStampFieldFallsBackToRawTextByItself) {
    const Regional& regional = GetParam().regional;
    struct Case {
        const char* what;
        Stamp articles;
        Stamp turnover;
        QString rawArticlesTime;  // empty: shown as 14:05:00 in the long time format
        QString rawArticlesDate;  // empty: shown as 3 February 2007 in the short date format
        QString rawTurnoverTime;  // empty: 14:05:00
        QString rawTurnoverDate;  // empty: 3 February 2007
    };
    const Stamp normal{5, 14, 3, 2, 7};
    // The cases cover values out of range in themselves as well as dates that only the calendar
    // rules out, such as 31 April, or 29 February in 2007, which is not a leap year. The row of
    // 255s also shows that stamp bytes are read as unsigned.
    const Case cases[] = {
        {"month 13 in the turnover stamp", normal, {5, 14, 5, 13, 7}, "", "", "", "5.13.7"},
        {"minute 60 in the articles stamp", {60, 10, 3, 2, 7}, normal, "10:60", "", "", ""},
        {"hour 24", normal, {0, 24, 3, 2, 7}, "", "", "24:0", ""},
        {"31 April", {5, 14, 31, 4, 7}, normal, "", "31.4.7", "", ""},
        {"29 February 2007", normal, {5, 14, 29, 2, 7}, "", "", "", "29.2.7"},
        {"day 0 and month 0", {5, 14, 0, 0, 9}, normal, "", "0.0.9", "", ""},
        {"every field impossible",
         {99, 99, 40, 20, 1},
         {255, 255, 255, 255, 255},
         "99:99",
         "40.20.1",
         "255:255",
         "255.255.255"},
    };
    const QString normalTime = regional.longTime(QTime(14, 5, 0));
    const QString normalDate = regional.shortDate(QDate(2007, 2, 3));
    const auto shown = [](const QString& raw, const QString& normalText) {
        return raw.isEmpty() ? normalText : raw;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case keeps text left by the previous one from satisfying an
        // expectation.
        FormFixture f(GetParam().regional);
        f.enterServiceMode();
        f.w.BtnGetCurent.click();
        f.port.deliver(stateReply(c.articles, c.turnover));
        EXPECT_EQ(f.w.CTA.text(), shown(c.rawArticlesTime, normalTime));
        EXPECT_EQ(f.w.CDA.text(), shown(c.rawArticlesDate, normalDate));
        EXPECT_EQ(f.w.CTT.text(), shown(c.rawTurnoverTime, normalTime));
        EXPECT_EQ(f.w.CDT.text(), shown(c.rawTurnoverDate, normalDate));
        EXPECT_EQ(f.w.CB.text(), QStringLiteral("513"));
        EXPECT_EQ(f.w.CTEJ.text(), QStringLiteral("4660"));
        // An impossible stamp affects nothing but its own text: the numbers around it are still
        // decoded and the chain still moves on to the totals request.
        EXPECT_EQ(f.port.lastWrite(), AdminTotalsRequest);
        EXPECT_TRUE(f.dialogs.errors.empty());
    }
}

TEST_P(CurrentStateLocales, ManualTotalsReadShowsTheReplysNumberQuantityAndAmount) {
    const QChar dec = GetParam().regional.decimalSeparator();
    struct Case {
        uint64_t hundredths;
        QString amount;  // with a comma; the point locale shows a point instead
    };
    // Whole amounts keep both zeros (1200 gives 12,00), a single trailing zero is dropped (1250
    // gives 12,5) and a leading zero stays (1205 gives 12,05). The largest value is 4294967295 *
    // 100 + 99, the top of an unsigned 32-bit whole part with 99 hundredths, so the total needs 64
    // bits.
    const Case cases[] = {
        {0, "0,00"},
        {1, "0,01"},
        {10, "0,1"},
        {1200, "12,00"},
        {1250, "12,5"},
        {1205, "12,05"},
        {429496729599ULL, "4294967295,99"},  // the largest amount field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        FormFixture f(GetParam().regional);
        f.enterServiceMode();
        f.w.CTTL.setText(QStringLiteral("earlier"));
        // The leading zero makes two things visible: the text is parsed to the number 3 before
        // sending, and the reply's own number then replaces what was typed.
        f.w.ONum.setText(QStringLiteral("03"));
        f.w.BtnReadOp.click();
        EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f9101030d"));
        EXPECT_EQ(f.w.edtStatus.text(), PleaseWait);
        EXPECT_EQ(f.w.PBar.position(), 0);
        f.port.deliver(totalsReply(3, 1234, c.hundredths));
        EXPECT_EQ(f.w.ONum.text(), QStringLiteral("3"));
        EXPECT_EQ(f.w.OQTY.text(), QStringLiteral("1234"));
        QString amount = c.amount;
        amount.replace(QLatin1Char(','), dec);
        EXPECT_EQ(f.w.OTTL.text(), amount);
        // With no chain pending, the amount belongs to OTTL, and the CTTL text from before must
        // survive.
        EXPECT_EQ(f.w.CTTL.text(), QStringLiteral("earlier"));
        EXPECT_EQ(f.w.edtStatus.text(), ReadDone);
        EXPECT_TRUE(f.w.BtnClearOp.enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CurrentStateLocales,
                         ::testing::Values(LocaleCase{"comma", FixedRegional::comma()},
                                           LocaleCase{"point", FixedRegional::point()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurrentState, ConductorNumberIsCheckedBeforeSending) {
    struct Case {
        const char* text;
        int sent;  // -1: refused with the message, nothing sent
    };
    // Numbers 1 to 9 are accepted, with surrounding spaces or a plus sign allowed. 259 matters
    // because it is 0x103: narrowed to a byte before the range check, it would pass as conductor
    // 3.
    const Case cases[] = {
        {"1", 1},   {"9", 9},    {" 7 ", 7},  {"+5", 5}, {"0", -1},  {"10", -1},
        {"-1", -1}, {"259", -1}, {"abc", -1}, {"", -1},  {"3a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FormFixture f;
        f.enterServiceMode();
        f.w.btnTGWrite.setEnabled(true);
        f.w.ONum.setText(QString::fromLatin1(c.text));
        f.w.BtnReadOp.click();
        if (c.sent < 0) {
            EXPECT_TRUE(f.port.writes.empty());
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
            EXPECT_EQ(f.dialogs.boxes[0].text, BadConductor);
            EXPECT_TRUE(f.w.page.enabled());
        } else {
            ASSERT_EQ(f.port.writes.size(), 1u);
            EXPECT_EQ(f.port.writes[0], FormFixture::frame(Code::ReadConductorTotals,
                                                           {static_cast<uint8_t>(c.sent)}));
            EXPECT_TRUE(f.dialogs.boxes.empty());
        }
        // These three hold for accepted and refused numbers alike, so btnTGWrite is disabled even
        // when nothing is sent.
        EXPECT_EQ(f.w.PBar.position(), 0);
        EXPECT_FALSE(f.w.btnTGWrite.enabled());
        EXPECT_FALSE(f.form.currentState.StateTotalsPending);
    }
}

// If the flag outlived a failed chain, the answer to the next manual read would be taken for the
// administrator's amount and go to CTTL. Each case therefore breaks the chain in its own way and
// then makes a manual read to see where the reply lands.
TEST(CurrentState, AnythingThatEndsTheChainedTotalsRequestClearsThePendingFlag) {
    struct Case {
        const char* what;
        std::function<void(FormFixture&)> end;
        QString box;
    };
    const Case cases[] = {
        {"try-again refusal",
         [](FormFixture& f) {
             f.port.deliver(FormFixture::frame(Code::RefusalTryAgain, {familyHigh(), familyLow()}));
         },
         "Pokusajte ponovo!!!"},
        {"amount-pending refusal",
         [](FormFixture& f) {
             f.port.deliver(
                 FormFixture::frame(Code::RefusalAmountPending, {familyHigh(), familyLow()}));
         },
         "Postoji neki iznos. Molimo uradite dnevni izvestaj"},
        {"refusal from a foreign device",
         [](FormFixture& f) {
             // The same refusal code as in the first case, but with other family bytes, gives a
             // different message: the family is judged as well as the code.
             f.port.deliver(FormFixture::frame(Code::RefusalTryAgain, {1, 2}));
         },
         "Ovaj program ne moze da radi sa ovim uredjajem!!!"},
        {"no reply", [](FormFixture& f) { f.clock.advance(20000); },
         "Nema odziva sa komunikacionog porta.Molimo proverite prikljucke."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        readStateUpToTotals(f);
        f.w.CTTL.setText(QStringLiteral("earlier"));
        c.end(f);
        ASSERT_FALSE(f.dialogs.boxes.empty());
        // back() on an empty vector is undefined, hence the ASSERT before it. The last box is
        // compared because the number of boxes is not fixed here.
        EXPECT_EQ(f.dialogs.boxes.back().text, c.box);
        EXPECT_FALSE(f.form.currentState.StateTotalsPending);

        // The next manual read fills the conductor fields, not CTTL.
        f.w.ONum.setText(QStringLiteral("5"));
        f.w.BtnReadOp.click();
        f.answerBarrier();  // after a give-up the line is uncertain
        f.port.deliver(totalsReply(5, 2, 1500));
        EXPECT_EQ(f.w.ONum.text(), QStringLiteral("5"));
        EXPECT_EQ(f.w.OQTY.text(), QStringLiteral("2"));
        EXPECT_EQ(f.w.OTTL.text(), QStringLiteral("15,00"));
        EXPECT_EQ(f.w.CTTL.text(), QStringLiteral("earlier"));
    }
}

TEST(CurrentState, TotalsClearedReplyWithNothingOutstandingZeroesTheConductorFields) {
    FormFixture f;
    f.enterServiceMode();
    f.w.ONum.setText(QStringLiteral("7"));
    f.w.OQTY.setText(QStringLiteral("12"));
    f.w.OTTL.setText(QStringLiteral("15,00"));
    f.w.CTTL.setText(QStringLiteral("99,00"));
    f.port.deliver(FormFixture::frame(Code::TotalsCleared, {3}));
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("3"));
    EXPECT_EQ(f.w.OQTY.text(), QStringLiteral("0"));
    // Clearing writes a bare 0, unlike a zero amount read from a totals reply, which shows as
    // 0,00.
    EXPECT_EQ(f.w.OTTL.text(), QStringLiteral("0"));
    EXPECT_EQ(f.w.CTTL.text(), QStringLiteral("99,00"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Podaci uspesno nulirani"));
    EXPECT_FALSE(f.w.BtnClearOp.enabled());
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_TRUE(f.w.page.enabled());
}

// The unsolicited 0x96 is shown as it comes, and the request outstanding still waits for its
// own answer, which then goes on as usual.
TEST(CurrentState, TotalsClearedReplyLeavesTheOutstandingRequestWaiting) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnGetCurent.click();
    f.port.deliver(FormFixture::frame(Code::TotalsCleared, {2}));
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("2"));
    EXPECT_FALSE(f.w.page.enabled());
    // The timer must keep running, otherwise a state reply that failed to come would leave the
    // page locked for good.
    EXPECT_TRUE(f.form.engine.replyTimer().isEnabled());
    f.port.deliver(FormFixture::frame(Code::ReadCurrentState, {0x02}));
    EXPECT_EQ(f.w.CB.text(), QStringLiteral("2"));
    EXPECT_EQ(f.port.lastWrite(), AdminTotalsRequest);
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// The port is opened but service mode is not entered, which leaves the mode as the reason for the
// silence. The text abc would raise the bad-conductor box if it were examined, so the absence of a
// box shows that the mode is checked first.
TEST(CurrentState, ButtonsDoNothingOutsideServiceMode) {
    FormFixture f;
    f.w.CBComPort.setText(QStringLiteral("/dev/ttyFAKE"));
    f.w.BtnCom.click();
    for (Button* b : {&f.w.BtnGetCurent, &f.w.BtnReadOp}) {
        // Enabled by hand so that a disabled button cannot explain why nothing happens.
        b->setEnabled(true);
        f.w.ONum.setText(QStringLiteral("abc"));
        b->click();
    }
    EXPECT_TRUE(f.port.writes.empty());
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_TRUE(f.w.edtStatus.text().isEmpty());
}

TEST(CurrentState, SendFailuresShowTheirMessages) {
    struct Case {
        Button MainWindowState::*button;
        QString box;
    };
    const Case cases[] = {
        {&MainWindowState::BtnGetCurent, "Greska u podacima."},
        {&MainWindowState::BtnReadOp, BadConductor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        FormFixture f;
        f.enterServiceMode();
        f.port.writeError = QStringLiteral("Input/output error");
        f.w.ONum.setText(QStringLiteral("2"));
        (f.w.*c.button).click();
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
        EXPECT_EQ(f.dialogs.boxes[0].text, c.box);
        EXPECT_TRUE(f.dialogs.errors.empty());
        EXPECT_EQ(f.w.PBar.position(), 0);
    }
}

TEST(CurrentState, ShortRepliesReadTheirMissingFieldsAsZero) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnGetCurent.click();
    f.port.deliver(FormFixture::frame(Code::ReadCurrentState, {0x02}));
    EXPECT_EQ(f.w.CB.text(), QStringLiteral("2"));
    EXPECT_EQ(f.w.CTL.text(), QStringLiteral("0"));
    // Missing stamp bytes read as zero, and day 0 of month 0 is no date, so the raw fallback
    // appears.
    EXPECT_EQ(f.w.CDT.text(), QStringLiteral("0.0.0"));
    EXPECT_EQ(f.port.lastWrite(), AdminTotalsRequest);
    f.port.deliver(FormFixture::frame(Code::ReadConductorTotals, {9, 1}));
    EXPECT_EQ(f.w.CTTL.text(), QStringLiteral("0,00"));
    f.w.ONum.setText(QStringLiteral("4"));
    f.w.BtnReadOp.click();
    // The number and one count byte (the number alone is the request's echo).
    f.port.deliver(FormFixture::frame(Code::ReadConductorTotals, {4, 0}));
    EXPECT_EQ(f.w.ONum.text(), QStringLiteral("4"));
    EXPECT_EQ(f.w.OQTY.text(), QStringLiteral("0"));
    EXPECT_EQ(f.w.OTTL.text(), QStringLiteral("0,00"));
    EXPECT_TRUE(f.dialogs.errors.empty());
}

// The snapshot is the state reply with the chained administrator's amount as its grand total,
// kept raw; it exists only once that amount came. A manual totals read is kept apart.
TEST(CurrentState, SnapshotAndTotalsAreKeptAsRead) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnGetCurent.click();
    // Minute 60, hour 24 and month 13 are impossible on purpose: the snapshot has to hold the
    // bytes as received, not the text or a corrected date.
    f.port.deliver(stateReply({60, 24, 5, 13, 7}, {30, 9, 28, 2, 26}));
    EXPECT_FALSE(f.form.currentState.snapshot().has_value());
    f.port.deliver(totalsReply(9, 44, 429496729599ULL));
    const StateSnapshot expected{
        513, 65535, 70000, 4660, {60, 24, 5, 13, 7}, {30, 9, 28, 2, 26}, 429496729599LL};
    EXPECT_EQ(f.form.currentState.snapshot(), expected);
    EXPECT_FALSE(f.form.currentState.totals().has_value());

    f.w.ONum.setText(QStringLiteral("3"));
    f.w.BtnReadOp.click();
    // 4294967296 is one more than 32 bits can hold and would come out as 0 if the amount were
    // narrowed on the way to the record.
    f.port.deliver(totalsReply(3, 1234, 4294967296ULL));
    EXPECT_EQ(f.form.currentState.totals(), (ConductorTotals{3, 1234, 4294967296LL}));
    EXPECT_EQ(f.form.currentState.snapshot(), expected);

    // Each read starts afresh: a read whose answer does not come leaves nothing.
    f.w.BtnReadOp.click();
    // The old totals are gone as soon as the new read starts, before any reply or timeout.
    EXPECT_FALSE(f.form.currentState.totals().has_value());
    f.clock.advance(20000);
    f.w.BtnGetCurent.click();
    f.answerBarrier();
    EXPECT_FALSE(f.form.currentState.snapshot().has_value());
    EXPECT_FALSE(f.form.currentState.totals().has_value());
}

// The state reply has arrived and filled the fields in both cases, yet no snapshot may appear,
// since its grand total would be missing.
TEST(CurrentState, ChainThatEndsWithoutItsTotalsLeavesNoSnapshot) {
    const struct {
        const char* what;
        std::function<void(FormFixture&)> end;
    } cases[] = {
        {"refusal",
         [](FormFixture& f) {
             f.port.deliver(FormFixture::frame(Code::RefusalTryAgain, {familyHigh(), familyLow()}));
         }},
        {"no reply", [](FormFixture& f) { f.clock.advance(20000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        readStateUpToTotals(f);
        c.end(f);
        EXPECT_FALSE(f.form.currentState.snapshot().has_value());
    }
}

TEST(CurrentState, ShortRepliesGiveRecordsWithTheirMissingFieldsZero) {
    FormFixture f;
    f.enterServiceMode();
    f.w.BtnGetCurent.click();
    // The first two bytes give 0x0102, low byte first. The lone 0x07 is the low byte of the second
    // number, whose high byte counts as zero.
    f.port.deliver(FormFixture::frame(Code::ReadCurrentState, {0x02, 0x01, 0x07}));
    f.port.deliver(FormFixture::frame(Code::ReadConductorTotals, {9, 1}));
    EXPECT_EQ(f.form.currentState.snapshot(), (StateSnapshot{0x0102, 7, 0, 0, {}, {}, 0}));
    f.w.ONum.setText(QStringLiteral("4"));
    f.w.BtnReadOp.click();
    // After number 4 and quantity 5, the one remaining byte is the hundredths, so 0x10 gives an
    // amount of 16 hundredths with a whole part of zero.
    f.port.deliver(FormFixture::frame(Code::ReadConductorTotals, {4, 5, 0, 0x10}));
    EXPECT_EQ(f.form.currentState.totals(), (ConductorTotals{4, 5, 0x10}));
}

}  // namespace
}  // namespace tarvik::testing
