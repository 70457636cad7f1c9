#include "records/conductors.h"

#include <gtest/gtest.h>

#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

const QString BadData = QStringLiteral("Greska u podacima.");
const QString Writing = QStringLiteral("Upis u toku. Molimo sacekajte...");

// The 38-byte conductor record: number, 33 name bytes, 4 password bytes.
QByteArray record(int number, const QByteArray& name, std::array<uint8_t, 4> password) {
    QByteArray r(38, '\0');
    r[0] = char(number);
    r.replace(1, name.size(), name);
    // Holds the record to 38 bytes even if a long name made replace() grow it, so the password
    // block stays at offsets 34 to 37. A name of 33 bytes fills its field with no terminating
    // zero.
    r.resize(38);
    for (int i = 0; i < 4; ++i) {
        r[34 + i] = char(password[size_t(i)]);
    }
    return r;
}

QByteArray readReply(int number, const QByteArray& name, std::array<uint8_t, 4> password) {
    return FormFixture::frame(0x90, record(number, name, password));
}

QByteArray writeRequest(int number, const QByteArray& name, std::array<uint8_t, 4> password) {
    // The write carries the same record as the read reply plus one zero byte: 39 payload bytes, 43
    // with the framing.
    return FormFixture::frame(0x95, record(number, name, password) + QByteArray(1, '\0'));
}

QByteArray writeReply(int number) {
    return FormFixture::frame(0x95, {uint8_t(number)});
}

// Answers the read chain with empty records for conductors 1 to 8 and the administrator.
void answerReadChain(FormFixture& f) {
    for (int n = 1; n <= 9; ++n) {
        f.port.deliver(readReply(n, n == 9 ? "Admin" : "", {0x12, 0x34, 0xFF, 0xFF}));
    }
}

// A form in service mode with the conductors' write button on.
void readyToWrite(FormFixture& f) {
    // The order matters. The read has to finish first, because it opens the write button and its
    // replies overwrite the fields. Only then are the names and passwords set, giving conductor 4
    // the password "4234", and clearing the recorded writes lets a test count its own frames from
    // zero.
    f.enterServiceMode();
    f.w.btnORead.click();
    answerReadChain(f);
    f.port.writes.clear();
    for (size_t i = 0; i < 9; ++i) {
        f.w.edtOp[i].setText(QStringLiteral("Kondukter %1").arg(i + 1));
        f.w.edtOpass[i].setText(QString::number(i + 1) + QStringLiteral("234"));
    }
}

// The first password byte repeats the conductor's digit in both nibbles, so every row gets its own
// value: conductor 3 sends 33 23 FF FF and must show "3323". A reply stored in the wrong row would
// be noticed by name and password alike.
TEST(Conductors, ReadChainFillsNineRows) {
    FormFixture f;
    f.enterServiceMode();
    EXPECT_FALSE(f.w.btnOWrite.enabled());
    f.w.btnORead.click();
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Molimo sacekajte..."));
    for (int n = 1; n <= 9; ++n) {
        ASSERT_EQ(f.port.lastWrite(), FormFixture::frame(0x90, {uint8_t(n)}));
        f.port.deliver(readReply(n, "Ime " + QByteArray::number(n),
                                 {uint8_t(0x10 * n + n), 0x23, 0xFF, 0xFF}));
        EXPECT_EQ(f.w.btnOWrite.enabled(), n == 9) << "only all nine replies open the write";
        EXPECT_EQ(f.w.PBar.position(), 0);
    }
    EXPECT_EQ(f.port.writes.size(), 9u);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
    EXPECT_TRUE(f.w.page.enabled());
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(f.w.edtOp[size_t(n - 1)].text(), QStringLiteral("Ime %1").arg(n));
        // The conductor's digit twice, then "23" from the second byte; the two FF bytes add
        // nothing.
        EXPECT_EQ(f.w.edtOpass[size_t(n - 1)].text(),
                  QString::number(n).repeated(2) + QStringLiteral("23"));
    }
}

// Only nine whole replies open the write; a short one, a cancel or a give-up leaves it closed and
// the status line says how many were read.
TEST(Conductors, UnfinishedReadOpensNoWrite) {
    enum class End { ShortReply, Cancel, GiveUp };
    struct Case {
        const char* what;
        End end;
        const char* status;
    };
    const Case cases[] = {
        {"a short reply for conductor 5", End::ShortReply,
         "Procitano 8 od 9. Upis je moguc tek posle celog citanja."},
        {"cancelled after 4", End::Cancel,
         "Procitano 4 od 9. Upis je moguc tek posle celog citanja."},
        {"given up after 4", End::GiveUp,
         "Procitano 4 od 9. Upis je moguc tek posle celog citanja."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        f.w.btnOWrite.setEnabled(true);
        f.w.btnORead.click();
        EXPECT_FALSE(f.w.btnOWrite.enabled()) << "the read closes the write";
        for (int n = 1; n <= 4; ++n) {
            f.port.deliver(readReply(n, "Ime", {0x12, 0x34, 0xFF, 0xFF}));
        }
        switch (c.end) {
            case End::ShortReply:
                // The reply names conductor 5, so it answers the request and the chain goes on to
                // 9, but it holds no whole record and is not counted. That is why this case ends
                // at 8 of 9 while the other two stop at 4.
                f.port.deliver(FormFixture::frame(0x90, {5, 'A'}));
                for (int n = 6; n <= 9; ++n) {
                    f.port.deliver(readReply(n, "Ime", {0x12, 0x34, 0xFF, 0xFF}));
                }
                EXPECT_EQ(f.port.writes.size(), 9u);
                break;
            case End::Cancel:
                // The button is made visible by hand; the click then lands while the request for
                // conductor 5 is unanswered.
                f.w.BtnOtkaz.setVisible(true);
                f.w.BtnOtkaz.click();
                break;
            case End::GiveUp:
                f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
                break;
        }
        EXPECT_FALSE(f.w.btnOWrite.enabled());
        EXPECT_EQ(f.w.edtStatus.text(), QString::fromLatin1(c.status));
        EXPECT_TRUE(f.w.page.enabled());
    }
}

// The password is read nibble by nibble, high one first, and only 0 to 9 are kept, wherever they
// stand. So 1A B2 C3 DE gives 1, 2, 3 and shows "123", and F1 F2 FF 3F gives the same. The name
// runs to the first zero byte or to all 33 bytes, and FF in it is the Windows-1251 letter я, not
// filler.
TEST(Conductors, ReplyDecoding) {
    struct Case {
        const char* what;
        QByteArray name;
        std::array<uint8_t, 4> password;
        QString shownName;
        QString shownPassword;
    };
    const Case cases[] = {
        {"four digits, four F nibbles", "ABC", {0x12, 0x34, 0xFF, 0xFF}, "ABC", "1234"},
        {"eight digits", "AB", {0x12, 0x34, 0x56, 0x78}, "AB", "12345678"},
        {"digits in the high nibbles only", "AB", {0x1F, 0x2F, 0x3F, 0x4F}, "AB", "1234"},
        {"F between digits is skipped", "AB", {0xF1, 0xF2, 0xFF, 0x3F}, "AB", "123"},
        {"A to E nibbles are skipped too", "AB", {0x1A, 0xB2, 0xC3, 0xDE}, "AB", "123"},
        {"no digits", "AB", {0xFF, 0xFF, 0xFF, 0xFF}, "AB", ""},
        {"a 33-byte name is shown whole",
         QByteArray(33, 'n'),
         {0x00, 0x00, 0xFF, 0xFF},
         QString(33, QLatin1Char('n')),
         "0000"},
        {"FF and Cyrillic bytes are characters",
         QByteArray::fromHex("ffc0"),
         {0x98, 0x76, 0xFF, 0xFF},
         QString::fromUtf8("яА"),
         "9876"},
        {"an empty name", {}, {0x11, 0x11, 0xFF, 0xFF}, "", "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        f.w.btnORead.click();
        f.port.deliver(readReply(1, c.name, c.password));
        EXPECT_EQ(f.w.edtOp[0].text(), c.shownName);
        EXPECT_EQ(f.w.edtOpass[0].text(), c.shownPassword);
        EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(0x90, {2}));
    }
}

// Only the conductor asked for answers: a reply naming another one (or none) fills nothing,
// sends nothing and leaves the request waiting for its own answer.
TEST(Conductors, ReplyNamingAnotherConductorIsDiscarded) {
    // Three ways to miss conductor 1: a number beyond the nine, the number of a valid neighbour,
    // and no number at all. The second matters most, since taking it would fill a real row out of
    // turn.
    const QByteArray replies[] = {readReply(10, "Upad", {0x12, 0x34, 0xFF, 0xFF}),
                                  readReply(2, "Upad", {0x12, 0x34, 0xFF, 0xFF}),
                                  FormFixture::frame(0x90, QByteArray())};
    for (const QByteArray& reply : replies) {
        FormFixture f;
        f.enterServiceMode();
        for (auto& e : f.w.edtOp) {
            e.setText(QStringLiteral("ostaje"));
        }
        f.w.btnORead.click();
        f.port.deliver(reply);
        for (const auto& e : f.w.edtOp) {
            EXPECT_EQ(e.text(), QStringLiteral("ostaje"));
        }
        EXPECT_NE(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
        EXPECT_EQ(f.port.writes.size(), 1u);
        EXPECT_FALSE(f.w.page.enabled());
        // The discarded reply must not stop the reply timer: after five seconds of silence the
        // same request goes out a second time.
        f.clock.advance(5000);
        EXPECT_EQ(f.port.writes.size(), 2u) << "the request is sent again";
    }
}

TEST(Conductors, ShortRepliesFillNothing) {
    FormFixture f;
    f.enterServiceMode();
    f.w.edtOp[1].setText(QStringLiteral("ostaje"));
    f.w.btnORead.click();
    f.port.deliver(readReply(1, "", {0x12, 0x34, 0xFF, 0xFF}));
    // The number and one name byte (the number alone is the request's echo): the chain goes
    // on, but no record is taken from missing bytes.
    f.port.deliver(FormFixture::frame(0x90, {2, 'A'}));
    EXPECT_EQ(f.w.edtOp[1].text(), QStringLiteral("ostaje"));
    EXPECT_EQ(f.w.edtOpass[1].text(), QString());
    EXPECT_EQ(f.port.lastWrite(), FormFixture::frame(0x90, {3}));

    // An acknowledgement without the conductor's number answers no write.
    FormFixture g;
    readyToWrite(g);
    g.w.btnOWrite.click();
    g.port.deliver(FormFixture::frame(0x95, QByteArray()));
    EXPECT_EQ(g.port.writes.size(), 1u);
    EXPECT_FALSE(g.w.page.enabled());
    EXPECT_NE(g.w.edtStatus.text(), QStringLiteral("Podaci uspesno upisani"));
}

TEST(Conductors, WriteFrameForAbcde) {
    FormFixture f;
    readyToWrite(f);
    f.w.edtOp[0].setText(QStringLiteral("ABCDE"));
    f.w.edtOpass[0].setText(QStringLiteral("4711"));
    f.w.btnOWrite.click();
    // The frame in full: 5F, code 95, length 27 (39 bytes) and conductor 1; then five letters and
    // 28 zeros for the 33-byte name; then 47 11 FF FF for "4711"; then the extra zero and the end
    // byte 0D. That makes 4 + 33 + 4 + 2 = 43 bytes.
    QByteArray expected = QByteArray::fromHex("5f952701") + "ABCDE" + QByteArray(28, '\0') +
                          QByteArray::fromHex("4711ffff") + QByteArray::fromHex("000d");
    ASSERT_EQ(expected.size(), 43);
    ASSERT_EQ(f.port.writes.size(), 1u);
    EXPECT_EQ(f.port.lastWrite(), expected);
    EXPECT_EQ(f.w.edtStatus.text(), Writing);
    EXPECT_EQ(f.w.PBar.position(), 0);
    EXPECT_FALSE(f.w.page.enabled());
}

// Digits are packed two to a byte and the rest of the block is filled with F, so the odd-length
// "12345" becomes 12 34 5F FF. A name of exactly one character is replaced by the single byte FF,
// while an empty one stays all zero. Names may use all 33 bytes, one more than a company line.
TEST(Conductors, NameAndPasswordFields) {
    struct Case {
        const char* what;
        QString name;
        QString password;
        QByteArray nameBytes;
        std::array<uint8_t, 4> block;
    };
    const Case cases[] = {
        {"one character becomes FF",
         "X",
         "1234",
         QByteArray(1, char(0xFF)),
         {0x12, 0x34, 0xFF, 0xFF}},
        {"empty name is all zero", "", "1234", {}, {0x12, 0x34, 0xFF, 0xFF}},
        {"two characters as they are", "Jo", "12345678", "Jo", {0x12, 0x34, 0x56, 0x78}},
        {"33 characters read from the device go back whole",
         QString(33, QLatin1Char('z')),
         "12345",
         QByteArray(33, 'z'),
         {0x12, 0x34, 0x5F, 0xFF}},
        {"Cyrillic goes out as Windows-1251",
         QString::fromUtf8("Ђорђе"),
         "000000",
         QByteArray::fromHex("80eef090e5"),
         {0x00, 0x00, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        readyToWrite(f);
        f.w.edtOp[0].setText(c.name);
        f.w.edtOpass[0].setText(c.password);
        f.w.btnOWrite.click();
        EXPECT_TRUE(f.dialogs.boxes.empty());
        EXPECT_EQ(f.port.lastWrite(), writeRequest(1, c.nameBytes, c.block));
    }
}

// An empty password is an unused slot, sent as the empty digit block; any other must have 4 to
// 8 digits. A bad one of conductor 1 names the conductor, as for the others.
TEST(Conductors, PasswordRuleForConductorOne) {
    struct Case {
        const char* password;
        bool valid;
    };
    const Case cases[] = {
        {"1234", true},  {"12345678", true},   {"0000", true},
        {"", true},      {"123", false},       {"7", false},
        {"12a4", false}, {"12 4", false},      {" 1234", false},
        {"-123", false}, {"123456789", false}, {"١٢٣٤", false},  // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        FormFixture f;
        readyToWrite(f);
        f.w.edtOpass[0].setText(QString::fromUtf8(c.password));
        f.w.btnOWrite.click();
        if (c.valid) {
            EXPECT_TRUE(f.dialogs.boxes.empty());
            EXPECT_EQ(f.port.writes.size(), 1u);
        } else {
            EXPECT_TRUE(f.port.writes.empty());
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
            EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
            EXPECT_TRUE(f.dialogs.boxes[0].text.startsWith(BadData));
            EXPECT_TRUE(f.dialogs.boxes[0].text.contains(QStringLiteral("konduktera 1 ")))
                << f.dialogs.boxes[0].text.toStdString();
            EXPECT_TRUE(f.dialogs.boxes[0].text.contains(QStringLiteral("Nista nije upisano.")));
            EXPECT_TRUE(f.w.page.enabled());
        }
    }
}

TEST(Conductors, WriteChainFollowsTheRepliesToConductorNine) {
    FormFixture f;
    readyToWrite(f);
    f.w.btnOWrite.click();
    for (int n = 1; n <= 9; ++n) {
        const QByteArray name = "Kondukter " + QByteArray::number(n);
        ASSERT_EQ(f.port.lastWrite(),
                  writeRequest(n, name, {uint8_t(0x10 * n + 2), 0x34, 0xFF, 0xFF}));
        f.port.deliver(writeReply(n));
        EXPECT_EQ(f.w.PBar.position(), 0);
        if (n < 9) {
            EXPECT_EQ(f.w.edtStatus.text(), Writing);
        }
    }
    // Then all nine are read back; the printer holds what was written.
    for (int n = 1; n <= 9; ++n) {
        ASSERT_EQ(f.port.lastWrite(), FormFixture::frame(0x90, {uint8_t(n)}));
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Provera upisa u toku..."));
        f.port.deliver(readReply(n, "Kondukter " + QByteArray::number(n),
                                 {uint8_t(0x10 * n + 2), 0x34, 0xFF, 0xFF}));
    }
    EXPECT_EQ(f.port.writes.size(), 18u);
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Podaci uspesno upisani"));
    EXPECT_TRUE(f.w.btnOWrite.enabled());
    EXPECT_TRUE(f.w.page.enabled());
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// A password is checked when its conductor's turn comes, not before the chain starts. With a bad
// one at 4, conductors 1 to 3 have already been written and stay so; the box therefore has to say
// where the write stopped. Conductor 9 is named "Admin" and not by number.
TEST(Conductors, BadPasswordOfALaterConductorStopsTheWriteAndSaysWhose) {
    struct Case {
        int conductor;
        const char* named;
    };
    for (const Case& c : {Case{4, "konduktera 4"}, Case{9, "Admin"}}) {
        SCOPED_TRACE(c.conductor);
        FormFixture f;
        readyToWrite(f);
        f.w.edtOpass[size_t(c.conductor - 1)].setText(QStringLiteral("12"));
        f.w.btnOWrite.click();
        for (int n = 1; n < c.conductor; ++n) {
            ASSERT_EQ(f.port.lastWrite()[3], char(n));
            f.port.deliver(writeReply(n));
        }
        EXPECT_EQ(f.port.writes.size(), size_t(c.conductor - 1)) << "nothing more is sent";
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
        EXPECT_TRUE(f.dialogs.boxes[0].text.startsWith(BadData));
        EXPECT_TRUE(f.dialogs.boxes[0].text.contains(QLatin1String(c.named)));
        EXPECT_TRUE(f.w.page.enabled());
        // The stopped chain must leave no timer behind that would send or repeat a record later.
        f.clock.advance(30000);
        EXPECT_EQ(f.port.writes.size(), size_t(c.conductor - 1));
    }
}

// An unused slot (an empty name, the password block FF FF FF FF) is written as it was read, and
// the chain goes on to the administrator.
TEST(Conductors, UnusedSlotIsWrittenEmpty) {
    FormFixture f;
    f.enterServiceMode();
    f.w.btnORead.click();
    for (int n = 1; n <= 9; ++n) {
        f.port.deliver(n == 8 ? readReply(8, {}, {0xFF, 0xFF, 0xFF, 0xFF})
                              : readReply(n, "Ime", {0x12, 0x34, 0xFF, 0xFF}));
    }
    EXPECT_EQ(f.w.edtOpass[7].text(), QString());
    f.port.writes.clear();
    f.w.btnOWrite.click();
    for (int n = 1; n <= 7; ++n) {
        f.port.deliver(writeReply(n));
    }
    EXPECT_EQ(f.port.lastWrite(), writeRequest(8, {}, {0xFF, 0xFF, 0xFF, 0xFF}));
    f.port.deliver(writeReply(8));
    EXPECT_EQ(f.port.lastWrite(), writeRequest(9, "Ime", {0x12, 0x34, 0xFF, 0xFF}));
    EXPECT_TRUE(f.dialogs.boxes.empty());
}

// A record that was read and not edited must go back byte for byte. This holds because the digits
// here stand first and F only fills the end: for conductor 4, 10 04 5F FF shows as "10045" and
// packs to the same bytes. The full 33-byte name, the empty name and the eight-digit password are
// the edges of the fields.
TEST(Conductors, ReadThenWriteBackSendsWhatWasRead) {
    FormFixture f;
    f.enterServiceMode();
    f.w.btnORead.click();
    std::vector<QByteArray> records;
    for (int n = 1; n <= 9; ++n) {
        const QByteArray name = n == 2   ? QByteArray(33, 'q')
                                : n == 5 ? QByteArray()
                                         : QByteArray::fromHex("c8ec") + QByteArray::number(n);
        const std::array<uint8_t, 4> pw =
            n == 3 ? std::array<uint8_t, 4>{0x98, 0x76, 0x54, 0x32}
                   : std::array<uint8_t, 4>{0x10, uint8_t(n), 0x5F, 0xFF};
        records.push_back(record(n, name, pw));
        f.port.deliver(FormFixture::frame(0x90, records.back()));
    }
    f.port.writes.clear();
    f.w.btnOWrite.click();
    for (int n = 1; n <= 9; ++n) {
        // Appending one zero turns the 38-byte record into the 39-byte write payload.
        ASSERT_EQ(f.port.lastWrite(), FormFixture::frame(0x95, records[size_t(n - 1)] + '\0'))
            << "conductor " << n;
        f.port.deliver(writeReply(n));
    }
}

TEST(Conductors, ServiceModeRules) {
    FormFixture f;
    f.w.BtnCom.click();
    // Called directly, the handlers meet their own service mode check: the read shows a box, the
    // write returns without one.
    f.form.conductors.btnOReadClick();
    ASSERT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Uredjaj nije u servisnom rezimu"));
    f.form.conductors.btnOWriteClick();
    EXPECT_EQ(f.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(f.port.writes.empty());

    // Restricted service mode reads and then writes the conductors.
    f.w.BtnServiceMode.click();
    // The same two-byte reply that keeps the company-line buttons closed leaves conductors
    // available, though the write still has to wait for a full read.
    f.port.deliver(FormFixture::frame(0xFD, {familyHigh(), familyLow()}));
    EXPECT_TRUE(f.w.btnORead.enabled());
    EXPECT_FALSE(f.w.btnOWrite.enabled());
    f.w.btnORead.click();
    answerReadChain(f);
    EXPECT_TRUE(f.w.btnOWrite.enabled());

    // After leaving service mode a late reply does not open the write again.
    f.w.BtnServiceMode.click();
    f.port.deliverHex("5f10000d");
    f.port.deliver(readReply(9, "Admin", {0x12, 0x34, 0xFF, 0xFF}));
    EXPECT_FALSE(f.w.btnOWrite.enabled());
}

}  // namespace
}  // namespace tarvik::testing
