#include "records/company_lines.h"

#include <gtest/gtest.h>

#include "link/cp1251.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

const QString NotInService = QStringLiteral("Uredjaj nije u servisnom rezimu");

QByteArray readRequest(int line) {
    return FormFixture::frame(0x30, {uint8_t(line)});
}

// A 0x30 reply: line number, 33 text bytes, the three flag bytes.
QByteArray readReply(int line, const QByteArray& text, uint8_t centred, uint8_t bold,
                     uint8_t footer) {
    QByteArray payload(37, '\0');
    payload[0] = char(line);
    payload.replace(1, text.size(), text);
    payload.resize(37);
    payload[34] = char(centred);
    payload[35] = char(bold);
    payload[36] = char(footer);
    return FormFixture::frame(0x30, payload);
}

// The 43-byte 0x35 request the grid row should give.
QByteArray writeRequest(int line, const QByteArray& text, uint8_t centred, uint8_t bold,
                        uint8_t footer) {
    QByteArray payload(39, '\0');
    payload[0] = char(line);
    payload.replace(1, text.size(), text);
    payload.resize(39);
    payload[34] = char(centred);
    payload[35] = char(bold);
    payload[36] = char(footer);
    return FormFixture::frame(0x35, payload);
}

QByteArray emptyWriteRequest(int line) {
    return writeRequest(line, {}, 0, 0, 0);
}

void setRow(FormFixture& f, int row, const QString& text, const char* c2, const char* c3,
            const char* c4, const char* c5) {
    f.w.names.setCell(1, row, text);
    f.w.names.setCell(2, row, QString::fromLatin1(c2));
    f.w.names.setCell(3, row, QString::fromLatin1(c3));
    f.w.names.setCell(4, row, QString::fromLatin1(c4));
    f.w.names.setCell(5, row, QString::fromLatin1(c5));
}

QStringList row(const FormFixture& f, int r) {
    QStringList cells;
    for (int c = 1; c <= 5; ++c) {
        cells << f.w.names.cell(c, r);
    }
    return cells;
}

// Answers every company-line request the way a printer holding `lines` would.
void answerReads(FormFixture& f, const std::vector<QByteArray>& replies) {
    for (int line = 1; line <= 20; ++line) {
        ASSERT_EQ(f.port.lastWrite(), readRequest(line));
        f.port.deliver(replies[size_t(line - 1)]);
    }
}

TEST(CompanyLines, ReadChainAsksForTwentyLinesInOrder) {
    FormFixture f;
    f.enterServiceMode();
    EXPECT_FALSE(f.w.btnCompanyWrite.enabled());
    f.w.btnCompanyRead.click();
    EXPECT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.lastWrite(), QByteArray::fromHex("5f3001010d"));
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Citanje u toku..."));
    EXPECT_FALSE(f.w.page.enabled());
    for (int line = 1; line <= 20; ++line) {
        ASSERT_EQ(f.port.lastWrite(), readRequest(line));
        f.port.deliver(readReply(line, "Linija " + QByteArray::number(line), 1, 0, 1));
        EXPECT_TRUE(f.w.btnCompanyWrite.enabled());
        EXPECT_EQ(f.w.PBar.position(), 0);
        if (line < 20) {
            EXPECT_FALSE(f.w.page.enabled()) << "the next request is outstanding";
            EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Citanje u toku..."));
        }
    }
    EXPECT_EQ(f.port.writes.size(), 20u);
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
    EXPECT_EQ(f.form.companyLines.CompanyLineNo, 21);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(row(f, r), (QStringList{QStringLiteral("Linija %1").arg(r), "1", "0", "1", "1"}));
    }
    f.clock.advance(30000);
    EXPECT_EQ(f.port.writes.size(), 20u) << "nothing further is sent";
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

TEST(CompanyLines, ReplyDecoding) {
    struct Case {
        const char* what;
        QByteArray reply;
        QStringList expected;  // columns 1 to 5 of row 1
    };
    const QByteArray cyrillic = QByteArray::fromHex("c0c1c2");  // АБВ
    const QByteArray full33(33, 'x');
    QByteArray shortReply = FormFixture::frame(0x30, {1});  // only the line number
    const Case cases[] = {
        {"flags of 1 show 1", readReply(1, "Firma", 1, 1, 1), {"Firma", "1", "1", "1", "1"}},
        {"flags of 0 show 0", readReply(1, "Firma", 0, 0, 0), {"Firma", "0", "0", "0", "1"}},
        {"flags of 2 and FF show 0",
         readReply(1, "Firma", 2, 0xFF, 0x31),
         {"Firma", "0", "0", "0", "1"}},
        {"Windows-1251 text",
         readReply(1, cyrillic, 0, 1, 0),
         {QString::fromUtf8("АБВ"), "0", "1", "0", "1"}},
        {"33 text bytes with no zero are shown whole",
         readReply(1, full33, 0, 0, 0),
         {QString(33, QLatin1Char('x')), "0", "0", "0", "1"}},
        {"empty text leaves the row untouched",
         readReply(1, {}, 1, 1, 1),
         {"staro", "x", "y", "z", "w"}},
        {"a reply without text leaves the row untouched",
         shortReply,
         {"staro", "x", "y", "z", "w"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        setRow(f, 1, QStringLiteral("staro"), "x", "y", "z", "w");
        f.w.btnCompanyRead.click();
        f.port.deliver(c.reply);
        EXPECT_EQ(row(f, 1), c.expected);
        EXPECT_EQ(f.port.lastWrite(), readRequest(2)) << "the chain goes on";
        EXPECT_TRUE(f.w.btnCompanyWrite.enabled());
    }
}

TEST(CompanyLines, EmptyLinesKeepTheirStartupRows) {
    FormFixture f;
    f.enterServiceMode();
    f.w.btnCompanyRead.click();
    std::vector<QByteArray> replies;
    for (int line = 1; line <= 20; ++line) {
        replies.push_back(line % 2 ? readReply(line, "Tekst", 0, 0, 0)
                                   : readReply(line, {}, 1, 1, 1));
    }
    answerReads(f, replies);
    EXPECT_EQ(row(f, 1), (QStringList{"Tekst", "0", "0", "0", "1"}));
    EXPECT_EQ(row(f, 2), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(f.w.names.cell(0, 2), QStringLiteral("2"));
}

TEST(CompanyLines, WriteRequestsAreByteExact) {
    struct Case {
        const char* what;
        QString text;
        const char* c2;
        const char* c3;
        const char* c4;
        const char* c5;
        QByteArray expected;
    };
    const QString text32 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    const Case cases[] = {
        {"32 characters fill offsets 1 to 32, zero at 33", text32, "1", "0", "1", "1",
         writeRequest(1, text32.toLatin1(), 1, 0, 1)},
        {"column 5 empty: line sent empty", QStringLiteral("Firma"), "1", "1", "1", "",
         emptyWriteRequest(1)},
        {"column 5 zero: line sent empty", QStringLiteral("Firma"), "1", "1", "1", "0",
         emptyWriteRequest(1)},
        {"column 5 11: line sent empty", QStringLiteral("Firma"), "1", "1", "1", "11",
         emptyWriteRequest(1)},
        {"column 5 with a blank: line sent empty", QStringLiteral("Firma"), "1", "1", "1", " 1",
         emptyWriteRequest(1)},
        {"printed with empty text keeps the attributes", QString(), "1", "1", "1", "1",
         writeRequest(1, {}, 1, 1, 1)},
        {"flags must be exactly 1", QStringLiteral("Firma"), " 1", "11", "1 ", "1",
         writeRequest(1, "Firma", 0, 0, 0)},
        {"Cyrillic text goes out as Windows-1251", QString::fromUtf8("Ђак"), "0", "1", "0", "1",
         writeRequest(1, QByteArray::fromHex("80e0ea"), 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        setRow(f, 1, c.text, c.c2, c.c3, c.c4, c.c5);
        f.w.btnCompanyWrite.setEnabled(true);
        f.w.btnCompanyWrite.click();
        ASSERT_EQ(f.port.writes.size(), 1u);
        EXPECT_EQ(f.port.lastWrite().size(), 43);
        EXPECT_EQ(f.port.lastWrite(), c.expected);
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Upis u toku. Molimo sacekajte..."));
        EXPECT_FALSE(f.w.page.enabled());
    }
}

TEST(CompanyLines, WriteChainSendsEveryLineAndEnds) {
    FormFixture f;
    f.enterServiceMode();
    for (int r = 1; r <= 20; ++r) {
        setRow(f, r, QStringLiteral("Red %1").arg(r), "0", "1", "0", r == 7 ? "0" : "1");
    }
    f.w.btnCompanyWrite.setEnabled(true);
    f.w.btnCompanyWrite.click();
    for (int line = 1; line <= 20; ++line) {
        const QByteArray expected =
            line == 7 ? emptyWriteRequest(7)
                      : writeRequest(line, "Red " + QByteArray::number(line), 0, 1, 0);
        ASSERT_EQ(f.port.lastWrite(), expected) << "line " << line;
        f.port.deliver(FormFixture::frame(0x35, {uint8_t(line)}));
        EXPECT_EQ(f.w.PBar.position(), 0);
    }
    EXPECT_EQ(f.port.writes.size(), 20u);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
    EXPECT_TRUE(f.w.page.enabled());
    f.clock.advance(30000);
    EXPECT_EQ(f.port.writes.size(), 20u);
}

TEST(CompanyLines, ReadThenWriteBackSendsWhatWasRead) {
    FormFixture f;
    f.enterServiceMode();
    f.w.btnCompanyRead.click();
    std::vector<QByteArray> replies;
    std::vector<QByteArray> expectedWrites;
    for (int line = 1; line <= 20; ++line) {
        const QByteArray text = line == 5 ? QByteArray()
                                : line == 9
                                    ? QByteArray(32, 'm')
                                    : QByteArray::fromHex("c4e0") + QByteArray::number(line);
        const uint8_t centred = line % 2, bold = line % 3 == 0, footer = line > 10;
        replies.push_back(readReply(line, text, centred, bold, footer));
        expectedWrites.push_back(text.isEmpty() ? emptyWriteRequest(line)
                                                : writeRequest(line, text, centred, bold, footer));
    }
    answerReads(f, replies);
    f.port.writes.clear();
    f.w.btnCompanyWrite.click();
    for (int line = 1; line <= 20; ++line) {
        ASSERT_EQ(f.port.lastWrite(), expectedWrites[size_t(line - 1)]) << "line " << line;
        f.port.deliver(FormFixture::frame(0x35, {uint8_t(line)}));
    }
}

TEST(CompanyLines, TooLongPrintedLineIsRefusedBeforeAnythingIsSent) {
    FormFixture f;
    f.enterServiceMode();
    setRow(f, 3, QStringLiteral("Naziv firme koji je malo predug!!"), "0", "0", "0", "1");
    ASSERT_EQ(f.w.names.cell(1, 3).size(), 33);
    f.w.btnCompanyWrite.setEnabled(true);
    f.w.btnCompanyWrite.click();
    EXPECT_TRUE(f.port.writes.empty());
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
    EXPECT_TRUE(f.dialogs.boxes[0].text.contains(QStringLiteral("redu 3")));
    EXPECT_TRUE(f.w.page.enabled());

    // A long line that is not printed goes out empty, so it is no obstacle.
    f.dialogs.boxes.clear();
    f.w.names.setCell(5, 3, QStringLiteral("0"));
    f.w.btnCompanyWrite.click();
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.port.lastWrite(), emptyWriteRequest(1));
}

TEST(CompanyLines, OutsideServiceMode) {
    FormFixture f;
    f.w.BtnCom.click();
    f.form.companyLines.btnCompanyReadClick();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
    EXPECT_EQ(f.dialogs.boxes[0].text, NotInService);
    f.form.companyLines.btnCompanyWriteClick();
    EXPECT_EQ(f.dialogs.boxes.size(), 1u) << "the write click does nothing";
    EXPECT_TRUE(f.port.writes.empty());
}

TEST(CompanyLines, RestrictedServiceModeNeverEnablesTheButtons) {
    FormFixture f;
    f.w.BtnCom.click();
    f.w.BtnServiceMode.click();
    f.port.deliver(FormFixture::frame(0xFD, {familyHigh(), familyLow()}));
    ASSERT_TRUE(f.form.serviceMode.InServiceMode);
    EXPECT_FALSE(f.w.btnCompanyRead.enabled());
    EXPECT_FALSE(f.w.btnCompanyWrite.enabled());
    // A company-line reply arriving anyway (a late copy) does not open the write.
    f.port.deliver(readReply(1, "Firma", 0, 0, 0));
    EXPECT_FALSE(f.w.btnCompanyWrite.enabled());
}

TEST(CompanyLines, UnaskedRepliesNeverTouchTheHeaderRow) {
    for (const QByteArray& reply : {readReply(0, "Upad", 1, 1, 1), FormFixture::frame(0x35, {0})}) {
        FormFixture f;
        f.enterServiceMode();
        const QStringList header = row(f, 0);
        f.port.deliver(reply);
        EXPECT_EQ(row(f, 0), header);
        EXPECT_EQ(f.w.names.cell(0, 0), QStringLiteral("Rbr"));
    }
}

}  // namespace
}  // namespace tarvik::testing
