// The profile's tax record and conductors come from the bytes the printer sent, not from the
// window's controls: a field without a valid value is kept as its bytes, a restore sends those
// bytes back, and a diff compares them.
#include "cli/profile_held.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <functional>

#include "cli/profile.h"
#include "cli/profile_written.h"
#include "link/encodings.h"
#include "link/frame.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

using cli::printerProfile;
using cli::profileDifferences;
using cli::profileToState;

// Builds the profile's form for a field without a valid value: an object with one key, "bytes",
// holding the record's bytes as hex in record order. Day 0xFF, month 12, year 26 gives
// held("ff0c1a").
QJsonValue held(const char* hex) {
    return QJsonObject{{QStringLiteral("bytes"), QString::fromLatin1(hex)}};
}

// A tax record the window reads without trouble: 21 December 2026, 18:45, rate А 20 %.
QByteArray goodTaxRecord() {
    // Bytes 0 to 17 are nine two-byte rates, low byte first, and 0xFFFF stands for no rate. Day,
    // month and year follow at 27 to 29, hour and minute at 31 and 32, a flag at 33, eleven text
    // bytes from 34 and a second flag at 45.
    QByteArray r(46, '\0');
    for (int i = 0; i < 18; ++i) {
        r[i] = '\xFF';
    }
    // 0xD0 and 0x07 make 0x07D0, which is 2000 hundredths of a percent, or 20.00.
    r[0] = '\xD0';  // 2000
    r[1] = '\x07';
    r[27] = 21;
    r[28] = 12;
    r[29] = 26;
    r[31] = 18;
    r[32] = 45;
    r[33] = 1;
    // The replacement is as long as what it replaces, so the record stays 46 bytes and the second
    // flag stays at 45.
    r.replace(34, 3, "PDV");
    return r;
}

// Another record, read before a restore writes: its date, time and flags must not leak.
QByteArray otherTaxRecord() {
    // Both flags are the reverse of goodTaxRecord's (0 at 33, 1 at 45), and the text is longer
    // than "PDV", so a field the restore fails to overwrite shows up in the bytes sent.
    QByteArray r(46, '\0');
    r[27] = 3;
    r[28] = 3;
    r[29] = 3;
    r[31] = 3;
    r[32] = 3;
    r[45] = 1;
    r.replace(34, 5, "DRUGO");
    return r;
}

// The click starts the read and the delivered frame plays the printer's answer. Both steps are
// needed, in this order, before a profile is taken or a restore is checked.
void readTax(FormFixture& f, const QByteArray& record) {
    f.w.btnTGRead.click();
    f.port.deliver(FormFixture::frame(0x70, record));
}

// Each case changes one part of a good record, checks one profile value, then checks that all 46
// bytes survive a round trip through the profile. The second half covers the fields the case
// doesn't look at.
TEST(ProfileHeld, TaxFieldsWithoutAValueAreKeptAsBytesAndWrittenBack) {
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        const char* key;
        QJsonValue value;  // the profile's value of tax.<key>
    };
    // Day, month and year are held together as one value, and hour and minute as another, so one
    // bad byte turns its whole group into bytes but leaves the other group readable. A text's hex
    // stops before its trailing zeros: "P", 1, "V" gives 500156.
    const Case cases[] = {
        {"a whole record", [](QByteArray&) {}, "date", "2026-12-21"},
        {"day 0xFF", [](QByteArray& r) { r[27] = '\xFF'; }, "date", held("ff0c1a")},
        {"day 0xFF leaves the time a value", [](QByteArray& r) { r[27] = '\xFF'; }, "time",
         "18:45"},
        {"31 April",
         [](QByteArray& r) {
             // Every byte is in range on its own, but April has 30 days, so the date as a whole
             // has no value: 31, 4, 26 is held as 1f041a.
             r[27] = 31;
             r[28] = 4;
         },
         "date", held("1f041a")},
        {"29 February of a leap year",
         [](QByteArray& r) {
             r[27] = 29;
             r[28] = 2;
             // The year byte counts from 2000, so 28 means 2028, a leap year. The next case leaves
             // the byte at 26, and the same day and month are then held as bytes.
             r[29] = 28;
         },
         "date", "2028-02-29"},
        {"29 February of another year",
         [](QByteArray& r) {
             r[27] = 29;
             r[28] = 2;
         },
         "date", held("1d021a")},
        {"year byte 0", [](QByteArray& r) { r[29] = 0; }, "date", held("150c00")},
        {"year byte 100", [](QByteArray& r) { r[29] = 100; }, "date", held("150c64")},
        {"month 13", [](QByteArray& r) { r[28] = 13; }, "date", held("150d1a")},
        {"all date and time bytes 0xFF",
         [](QByteArray& r) { r[27] = r[28] = r[29] = r[31] = r[32] = '\xFF'; }, "time",
         held("ffff")},
        {"hour 24",
         [](QByteArray& r) {
             r[31] = 24;
             r[32] = 0;
         },
         "time", held("1800")},
        {"minute 60", [](QByteArray& r) { r[32] = 60; }, "time", held("123c")},
        {"print flag 2", [](QByteArray& r) { r[33] = 2; }, "print", held("02")},
        {"second flag 0xFF", [](QByteArray& r) { r[45] = '\xFF'; }, "ej", held("ff")},
        {"a text with a control byte", [](QByteArray& r) { r[35] = 1; }, "text", held("500156")},
        {"a text of 11 bytes 0xFF",
         [](QByteArray& r) { r.replace(34, 11, QByteArray(11, '\xFF')); }, "text",
         QString(11, QChar(0x44F))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray record = goodTaxRecord();
        c.change(record);
        // A new fixture for each case keeps the window's state from one record out of the next.
        FormFixture f;
        f.enterServiceMode();
        readTax(f, record);
        // The profile has to be taken before the second read, because it is built from what the
        // form holds at that moment.
        const QJsonObject profile = printerProfile(f.form, cli::Tax);
        const QJsonObject tax = profile.value(QStringLiteral("tax")).toObject();
        EXPECT_EQ(tax.value(QLatin1String(c.key)), c.value);

        // A restore over another record sends the printer's bytes back as they were.
        readTax(f, otherTaxRecord());
        // An empty string means the profile was accepted. A failed ASSERT leaves the whole test,
        // so the later cases don't run, while a failed EXPECT lets the loop go on.
        ASSERT_EQ(profileToState(profile, f.form, cli::Tax), QString());
        // Dropping the earlier traffic makes the count below cover only what the write button
        // sends.
        f.port.writes.clear();
        f.w.btnTGWrite.click();
        ASSERT_EQ(f.port.writes.size(), 1u);
        // The payload starts at the fourth byte of a frame, hence mid(3, 46). Comparing spaced hex
        // text makes a failure show which byte differs.
        EXPECT_EQ(f.port.lastWrite().mid(3, 46).toHex(' '), record.toHex(' '));
    }
}

TEST(ProfileHeld, RatesWithoutAValueAreKeptAsBytesAndWrittenEmpty) {
    QByteArray record = goodTaxRecord();
    // The values sit on the edges: 9999 is the highest rate with a value, 10000 is the first
    // without one, 0xFFFF is an empty rate and 0xFFFE is its neighbour, which must not be taken
    // for empty.
    const uint16_t rates[] = {0, 9999, 10000, 0xFFFF, 0xFFFE};
    for (int i = 0; i < 5; ++i) {
        // Low byte first: 10000 is 0x2710, stored as 10 27, which is why the held value below
        // reads "1027". The other four rates keep their 0xFFFF.
        record[2 * i] = char(rates[i] & 0xFF);
        record[2 * i + 1] = char(rates[i] >> 8);
    }
    FormFixture f;
    f.enterServiceMode();
    readTax(f, record);
    const QJsonObject profile = printerProfile(f.form, cli::Tax);
    const QJsonArray got =
        profile.value(QStringLiteral("tax")).toObject().value(QStringLiteral("rates")).toArray();
    EXPECT_EQ(got[0], QJsonValue("0.00"));
    EXPECT_EQ(got[1], QJsonValue("99.99"));
    EXPECT_EQ(got[2], held("1027"));
    // An empty rate is null and not held bytes, so it gives no note: only 10000 and 0xFFFE account
    // for the two notes expected below.
    EXPECT_TRUE(got[3].isNull());
    EXPECT_EQ(got[4], held("feff"));

    // The printer refuses a rate above 99.99 %: the restore sends such a rate without value,
    // and says so.
    QStringList notes;
    cli::profileAsWritten(profile, cli::Tax, &notes);
    EXPECT_EQ(notes.filter(QStringLiteral("upis salje stopu bez vrednosti")).size(), 2)
        << notes.join('\n').toStdString();
    // Notes count rates from 1, so tax.rates[3] is the 10000 at got[2].
    EXPECT_TRUE(notes.filter(QStringLiteral("tax.rates[3]: ")).size() == 1);
    readTax(f, otherTaxRecord());
    ASSERT_EQ(profileToState(profile, f.form, cli::Tax), QString());
    f.port.writes.clear();
    f.w.btnTGWrite.click();
    QByteArray sent = record;
    // Rates 3 and 5 take bytes 4, 5 and 8, 9. They go out as 0xFFFF, the empty rate, and every
    // other byte must match the record that was read.
    sent[4] = sent[5] = sent[8] = sent[9] = '\xFF';
    EXPECT_EQ(f.port.lastWrite().mid(3, 46).toHex(' '), sent.toHex(' '));
}

// The 38-byte conductor record.
QByteArray conductorRecord(int n, const QByteArray& name, const char* blockHex) {
    // Byte 0 is the conductor's number, 1 to 33 the name padded with zeros, and 34 to 37 the
    // password block. A name of 33 bytes fills its field and leaves no closing zero.
    QByteArray r(38, '\0');
    r[0] = char(n);
    r.replace(1, name.size(), name);
    // Cuts the buffer back to number and name, so that adding the four block bytes gives 38 again.
    r.resize(34);
    return r + QByteArray::fromHex(blockHex);
}

// A read takes nine answers, one for each conductor in order. The caller chooses the first; the
// other eight are ordinary records, so only row 0 of the profile is of interest.
void readConductors(FormFixture& f, const QByteArray& first) {
    f.w.btnORead.click();
    f.port.deliver(FormFixture::frame(0x90, first));
    for (int n = 2; n <= 9; ++n) {
        f.port.deliver(FormFixture::frame(0x90, conductorRecord(n, "Kondukter", "1234ffff")));
    }
}

TEST(ProfileHeld, ConductorFieldsTheEditsCannotCarryAreKeptAsBytesAndWrittenBack) {
    struct Case {
        const char* what;
        QByteArray name;
        const char* block;
        QJsonValue nameValue;
        QJsonValue passwordValue;
    };
    // The block holds one digit per nibble, filled up with 0xF: 123fffff is "123". A digit after a
    // fill nibble, or a nibble from A to E, makes the whole block held. Byte 0xFF in a name reads
    // as the letter U+044F. The literal with \xFF is split in two because "ca" would otherwise be
    // read as more hex digits of the escape.
    const Case cases[] = {
        {"an unused slot", {}, "ffffffff", "", ""},
        {"a blank slot of 0xFF bytes", QByteArray(33, '\xFF'), "ffffffff",
         QString(33, QChar(0x44F)), ""},
        {"a 33-byte name", QByteArray(33, 'n'), "98765432", QString(33, QLatin1Char('n')),
         "98765432"},
        {"a name byte 0xFF",
         "Mil\xFF"
         "ca",
         "1234ffff", QStringLiteral("Milяca"), "1234"},
        {"the one-character name 0xFF", "\xFF", "1234ffff", QStringLiteral("я"), "1234"},
        {"another one-character name", "A", "1234ffff", held("41"), "1234"},
        {"a name with a control byte", "Ana\x01", "1234ffff", held("416e6101"), "1234"},
        {"a password of one digit", "Ana", "7fffffff", "Ana", "7"},
        {"a password of three digits", "Ana", "123fffff", "Ana", "123"},
        {"a digit after an 0xF nibble", "Ana", "f1f2ffff", "Ana", held("f1f2ffff")},
        {"nibbles A to E", "Ana", "1ab2c3de", "Ana", held("1ab2c3de")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray record = conductorRecord(1, c.name, c.block);
        FormFixture f;
        f.enterServiceMode();
        readConductors(f, record);
        const QJsonObject profile = printerProfile(f.form, cli::Conductors);
        const QJsonObject row = profile.value(QStringLiteral("conductors")).toArray()[0].toObject();
        EXPECT_EQ(row.value(QStringLiteral("name")), c.nameValue);
        EXPECT_EQ(row.value(QStringLiteral("password")), c.passwordValue);

        // A restore over other conductors sends the printer's bytes back as they were.
        readConductors(f, conductorRecord(1, "Drugi", "5678ffff"));
        ASSERT_EQ(profileToState(profile, f.form, cli::Conductors), QString());
        f.port.writes.clear();
        f.w.btnOWrite.click();
        // The restored values, held ones included, must go out without a message box stopping the
        // write.
        EXPECT_TRUE(f.dialogs.boxes.empty());
        // No answer is delivered after the click, so only conductor 1's record has been sent at
        // this point.
        ASSERT_EQ(f.port.writes.size(), 1u);
        EXPECT_EQ(f.port.lastWrite().mid(3, 38).toHex(' '), record.toHex(' '));
    }
}

// A company line's 37-byte record: the line number, 33 text bytes, the three flag bytes.
QByteArray companyRecord(int line, const QByteArray& text, const char* flagsHex) {
    QByteArray r(34, '\0');
    // Text shorter than 33 bytes leaves zeros behind it, and the resize keeps the flags at 34 to
    // 36 even if a longer text is passed.
    r[0] = char(line);
    r.replace(1, text.size(), text);
    r.resize(34);
    return r + QByteArray::fromHex(flagsHex);
}

// A company read takes twenty answers, one per line. As with the conductors, only the first comes
// from the caller.
void readCompany(FormFixture& f, const QByteArray& first) {
    f.w.btnCompanyRead.click();
    f.port.deliver(FormFixture::frame(0x30, first));
    for (int n = 2; n <= 20; ++n) {
        f.port.deliver(
            FormFixture::frame(0x30, companyRecord(n, "Red " + QByteArray::number(n), "000000")));
    }
}

TEST(ProfileHeld, CompanyLineFieldsWithoutAValueAreKeptAsBytesAndWrittenBack) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* flags;
        QJsonValue textValue;
        QJsonValue centred;
        QJsonValue bold;
        QJsonValue footer;
    };
    // The three flag bytes are centred, bold and footer, in that order. Each is judged alone: in
    // "ff0001" centred is held as ff, while bold is false and footer true.
    const Case cases[] = {
        {"flags 0 and 1", "Prevoz", "010001", "Prevoz", true, false, true},
        {"a flag byte 0xFF", "Prevoz", "ff0001", "Prevoz", held("ff"), false, true},
        {"a flag byte 2", "Prevoz", "000200", "Prevoz", false, held("02"), false},
        {"a text with a control byte", "Pre\x01voz", "000000", held("50726501766f7a"), false, false,
         false},
        {"a text of 32 bytes 0xFF", QByteArray(32, '\xFF'), "ffffff", QString(32, QChar(0x44F)),
         held("ff"), held("ff"), held("ff")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray record = companyRecord(1, c.text, c.flags);
        FormFixture f;
        f.enterServiceMode();
        readCompany(f, record);
        const QJsonObject profile = printerProfile(f.form, cli::Company);
        const QJsonObject line = profile.value(QStringLiteral("company")).toArray()[0].toObject();
        EXPECT_EQ(line.value(QStringLiteral("text")), c.textValue);
        EXPECT_EQ(line.value(QStringLiteral("centred")), c.centred);
        EXPECT_EQ(line.value(QStringLiteral("bold")), c.bold);
        EXPECT_EQ(line.value(QStringLiteral("footer")), c.footer);
        EXPECT_EQ(line.value(QStringLiteral("print")), QJsonValue(true));

        // All three flags are set here, so a flag that should return to 0 is seen to be
        // overwritten.
        readCompany(f, companyRecord(1, "Drugo", "010101"));
        ASSERT_EQ(profileToState(profile, f.form, cli::Company), QString());
        f.port.writes.clear();
        f.w.btnCompanyWrite.click();
        ASSERT_EQ(f.port.writes.size(), 1u);
        EXPECT_EQ(f.port.lastWrite().mid(3, 37).toHex(' '), record.toHex(' '));
    }
}

// The printer refuses any other flag than 0xCC and 0x33: a restore sends 0x33 for one it held
// (it prints no logo with it), and says so.
TEST(ProfileHeld, LogoFlagOtherThanPrintedOrNotIsKeptAsItsByteAndWrittenAsNotPrinted) {
    struct Case {
        uint8_t flag;
        QJsonValue value;
        uint8_t sent;
    };
    const Case cases[] = {{0xCC, true, 0xCC},
                          {0x33, false, 0x33},
                          {0xFF, held("ff"), 0x33},
                          {0x00, held("00"), 0x33}};
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.flag));
        FormFixture f;
        f.enterServiceMode();
        // The flag request that ends a logo read.
        f.form.run([&] { f.form.engine.SendCommand(Code::ReadLogoFlag, 4); });
        f.port.deliver(FormFixture::frame(Code::ReadLogoFlag, {c.flag}));
        const QJsonObject profile = printerProfile(f.form, cli::Logo);
        EXPECT_EQ(profile.value(QStringLiteral("logo")).toObject().value(QStringLiteral("print")),
                  c.value);

        QStringList notes;
        cli::profileAsWritten(profile, cli::Logo, &notes);
        // The whole list is counted, so a flag with a value must give no note at all and a held
        // one exactly one.
        EXPECT_EQ(notes.size(), c.value.isBool() ? 0 : 1) << notes.join('\n').toStdString();
        ASSERT_EQ(profileToState(profile, f.form, cli::Logo), QString());
        // Only the flag was read here, not an image, and click() does nothing on a disabled Qt
        // button, so the test enables it first.
        f.w.BtnLogoWrite.setEnabled(true);
        f.w.BtnLogoWrite.click();
        // The upload moves on by answers: fifteen chunk answers, with codes from WriteLogoChunk +
        // 1 to + 15, come before the one for the flag. The flag's frame must be the last one sent.
        for (int chunk = 1; chunk < 16; ++chunk) {
            f.port.deliver(FormFixture::frame(uint8_t(Code::WriteLogoChunk + chunk), {}));
        }
        f.port.deliver(FormFixture::frame(Code::WriteLogoFlag, {}));
        EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(Code::WriteLogoFlag, {c.sent}));
    }
}

// An article's 40-byte record: number, 32 name bytes, a zero, the tax index, the price.
QByteArray articleRecord(int n, const QByteArray& name, uint8_t tax, uint32_t price) {
    QByteArray r(40, '\0');
    // Number and price are stored low byte first: article 3000 is 0x0BB8, so bytes 0 and 1 are B8
    // 0B.
    r[0] = char(n & 0xFF);
    r[1] = char(n >> 8);
    r.replace(2, name.size(), name);
    r.resize(40);
    r[35] = char(tax);
    for (int i = 0; i < 4; ++i) {
        r[36 + i] = char((price >> (8 * i)) & 0xFF);
    }
    return r;
}

void readArticles(FormFixture& f, const QByteArray& first) {
    f.w.btnARead.click();
    // Each of the 3000 articles takes two answers, its record and then its sales, and the sales
    // record starts with the same number. The remainder n % 9 keeps the other articles' tax index
    // within 0 to 8, so none of them adds a held tax value.
    for (int n = 1; n <= 3000; ++n) {
        f.port.deliver(FormFixture::frame(
            Code::ReadArticle, n == 1 ? first : articleRecord(n, "Karta", uint8_t(n % 9), 100)));
        QByteArray sales(11, '\0');
        sales[0] = char(n & 0xFF);
        sales[1] = char(n >> 8);
        f.port.deliver(FormFixture::frame(Code::ReadArticleSales, sales));
    }
}

// A name is written back byte for byte; the printer refuses a tax index past the nine letters,
// so a restore sends the first letter for one it held, and says so.
TEST(ProfileHeld, ArticleFieldsWithoutAValueAreKeptAsBytesAndWrittenBack) {
    struct Case {
        const char* what;
        QByteArray name;
        uint8_t tax;
        QJsonValue nameValue;
        QJsonValue taxValue;
        uint8_t sentTax;
    };
    const Case cases[] = {
        {"a tax index past the nine letters", "Karta", 9, "Karta", held("09"), 0},
        {"a tax index 0xFF", "Karta", 0xFF, "Karta", held("ff"), 0},
        {"a name with a control byte", "Ka\x01rta", 4, held("4b6101727461"), TaxLetters()[4], 4},
        {"a name of 32 bytes 0xFF", QByteArray(32, '\xFF'), 8, QString(32, QChar(0x44F)),
         TaxLetters()[8], 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The highest 32-bit price is still a plain value: 4294967295 hundredths read as
        // "42949672.95", with no bit pattern set aside for an empty price.
        const QByteArray record = articleRecord(1, c.name, c.tax, 0xFFFFFFFF);
        FormFixture f;
        f.enterServiceMode();
        readArticles(f, record);
        const QJsonObject profile = printerProfile(f.form, cli::Articles);
        const QJsonObject row = profile.value(QStringLiteral("articles")).toArray()[0].toObject();
        EXPECT_EQ(row.value(QStringLiteral("name")), c.nameValue);
        EXPECT_EQ(row.value(QStringLiteral("tax")), c.taxValue);
        EXPECT_EQ(row.value(QStringLiteral("price")), QJsonValue("42949672.95"));

        readArticles(f, articleRecord(1, "Drugo", 1, 5));
        ASSERT_EQ(profileToState(profile, f.form, cli::Articles), QString());
        f.port.writes.clear();
        f.w.BtnAWrite.click();
        ASSERT_FALSE(f.port.writes.empty());
        QByteArray sent = record;
        sent[35] = char(c.sentTax);
        // The first frame after the click carries article 1, the only one whose record the case
        // controls. Just the tax byte at 35 may differ from what was read.
        EXPECT_EQ(f.port.writes.front().mid(3, 40).toHex(' '), sent.toHex(' '));
        QStringList notes;
        cli::profileAsWritten(profile, cli::Articles, &notes);
        // Notes number articles from 1, so articles[1] is row 0 of the profile. A tax letter is a
        // string and gives no note; held bytes are an object and give one.
        EXPECT_EQ(notes.filter(QStringLiteral("articles[1].tax: ")).size(),
                  c.taxValue.isString() ? 0 : 1);
    }
}

// No form is needed here: the two profiles are built by hand and compared directly.
TEST(ProfileHeld, DiffComparesHeldBytesAsBytes) {
    const QJsonObject got{
        {QStringLiteral("tax"),
         QJsonObject{{QStringLiteral("date"), held("ff0c1a")}, {QStringLiteral("time"), "18:45"}}}};
    struct Case {
        const char* what;
        QJsonValue date;
        QJsonValue time;
        QStringList differences;
    };
    // Hex is compared without regard to capitals, and held bytes equal a plain value when they
    // decode to it: 12 2d is 18 and 45, so it matches "18:45". The bytes ff0c1a make no date, so
    // any date differs from them.
    const Case cases[] = {
        {"the same bytes", held("ff0c1a"), "18:45", {}},
        {"the same bytes in capitals", held("FF0C1A"), "18:45", {}},
        {"a time's bytes that make its value", held("ff0c1a"), held("122d"), {}},
        {"other bytes",
         held("fe0c1a"),
         "18:45",
         {QStringLiteral("tax.date: { \"bytes\": \"fe0c1a\" } / { \"bytes\": \"ff0c1a\" }")}},
        {"a date instead of the bytes",
         "2026-12-21",
         "18:45",
         {QStringLiteral("tax.date: \"2026-12-21\" / { \"bytes\": \"ff0c1a\" }")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject want{
            {QStringLiteral("tax"),
             QJsonObject{{QStringLiteral("date"), c.date}, {QStringLiteral("time"), c.time}}}};
        // A difference names the field, then gives the wanted value before the one the printer
        // has.
        EXPECT_EQ(profileDifferences(want, got, cli::Tax), c.differences);
    }
}

}  // namespace
}  // namespace tarvik::testing
