#include "records/company_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "link/cp1251.h"
#include "tests/support/form_fixture.h"
#include "tests/support/reply_queue.h"

namespace tarvik::testing {
namespace {

const QString NotInService = QStringLiteral("Uredjaj nije u servisnom rezimu");

QByteArray readRequest(int line) {
    return FormFixture::frame(0x30, {uint8_t(line)});
}

// A 0x30 reply: line number, 33 text bytes, the three flag bytes.
QByteArray readReply(int line, const QByteArray& text, uint8_t centred, uint8_t bold,
                     uint8_t footer) {
    // Offset 0 holds the line, 1 to 33 the text and 34 to 36 the flags. Zero filling means a text
    // shorter than 33 bytes is followed by a zero that ends it.
    QByteArray payload(37, '\0');
    payload[0] = char(line);
    // Replacing as many bytes as the text has keeps the payload length: "Firma" takes offsets 1 to
    // 5 and the rest stays zero. The flags are set afterwards, so they hold even if a longer text
    // reached their offsets.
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
    // Two bytes longer than a reply's payload, with the same layout up to offset 36; offsets 37
    // and 38 stay zero. The frame adds three bytes in front and one behind, which makes 43.
    QByteArray payload(39, '\0');
    payload[0] = char(line);
    payload.replace(1, text.size(), text);
    payload.resize(39);
    payload[34] = char(centred);
    payload[35] = char(bold);
    payload[36] = char(footer);
    return FormFixture::frame(0x35, payload);
}

// What a line that is not to be printed must look like on the wire: its text and all three
// attributes are dropped, whatever the grid shows for them.
QByteArray emptyWriteRequest(int line) {
    return writeRequest(line, {}, 0, 0, 0);
}

// Column 1 is the text, 2 to 4 are centred, bold and footer, and 5 says whether the line is
// printed. The cells take raw strings so that tests can enter values such as " 1" or "11". Column
// 0, the row number, is left alone.
void setRow(FormFixture& f, int row, const QString& text, const char* c2, const char* c3,
            const char* c4, const char* c5) {
    f.w.names.setCell(1, row, text);
    f.w.names.setCell(2, row, QString::fromLatin1(c2));
    f.w.names.setCell(3, row, QString::fromLatin1(c3));
    f.w.names.setCell(4, row, QString::fromLatin1(c4));
    f.w.names.setCell(5, row, QString::fromLatin1(c5));
}

// Leaves out column 0, so a test that cares about the row number or its heading has to check that
// cell separately.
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
        EXPECT_EQ(f.w.btnCompanyWrite.enabled(), line == 20) << "only the whole read opens it";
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
        // The reply carries three flags, yet four columns are filled: column 5 becomes "1" because
        // the line has text.
        EXPECT_EQ(row(f, r), (QStringList{QStringLiteral("Linija %1").arg(r), "1", "0", "1", "1"}));
    }
    // If a request were still counted as outstanding, moving the clock this far would bring a
    // repeat or a message box.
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
    // Fills the text field to its last byte, so decoding has to stop at the field's end, before
    // the flags, without a zero to stop it.
    const QByteArray full33(33, 'x');
    // The line number and one zero byte (the line number alone would be the request's echo).
    QByteArray shortReply = FormFixture::frame(0x30, {1, 0});
    // A flag counts as set only when its byte is 1. The values 2, FF and even 31, the character
    // '1', all show as "0". With empty text the flags are ignored too, so the last two cases keep
    // every marker.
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
        // None of these markers is a value that decoding produces, so any cell the reply writes
        // will differ from them.
        setRow(f, 1, QStringLiteral("staro"), "x", "y", "z", "w");
        f.w.btnCompanyRead.click();
        f.port.deliver(c.reply);
        EXPECT_EQ(row(f, 1), c.expected);
        EXPECT_EQ(f.port.lastWrite(), readRequest(2)) << "the chain goes on";
        EXPECT_FALSE(f.w.btnCompanyWrite.enabled()) << "one line read opens no write";
    }
}

TEST(CompanyLines, EmptyLinesKeepTheirStartupRows) {
    FormFixture f;
    f.enterServiceMode();
    f.w.btnCompanyRead.click();
    std::vector<QByteArray> replies;
    for (int line = 1; line <= 20; ++line) {
        // Odd lines have text and even lines are empty with all flags set. Row 2 must then stay
        // blank in columns 1 to 5, which shows that flags without text do not reach the grid.
        replies.push_back(line % 2 ? readReply(line, "Tekst", 0, 0, 0)
                                   : readReply(line, {}, 1, 1, 1));
    }
    answerReads(f, replies);
    EXPECT_EQ(row(f, 1), (QStringList{"Tekst", "0", "0", "0", "1"}));
    EXPECT_EQ(row(f, 2), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(f.w.names.cell(0, 2), QStringLiteral("2"));
}

// Checks how one grid row becomes a request. Column 5 must be exactly "1" for the line to be sent
// with content, and columns 2 to 4 must be exactly "1" to set their flag; there is no trimming and
// no reading as a number.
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
    // The longest text that can be sent. It fills offsets 1 to 32 and leaves offset 33 as the
    // closing zero, so a written line holds one character less than the 33 bytes a reply can show.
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
        // No read has taken place in this test, so the button is opened by hand.
        f.w.btnCompanyWrite.setEnabled(true);
        f.w.btnCompanyWrite.click();
        ASSERT_EQ(f.port.writes.size(), 1u);
        EXPECT_EQ(f.port.lastWrite().size(), 43);
        EXPECT_EQ(f.port.lastWrite(), c.expected);
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Upis u toku. Molimo sacekajte..."));
        EXPECT_FALSE(f.w.page.enabled());
    }
}

// A printer on the fake port that keeps each company line written to it and answers the reads
// with what it holds, and any barrier; each request is answered once the handler that sent it
// returns. `requests` holds what was sent apart from barriers.
class LinePrinter {
  public:
    // Starts with "Kasa 1" to "Kasa 20", texts that differ from those fillGrid writes, so a line
    // whose write was not kept shows up in the read-back. The handler captures this, so the
    // printer must stay in place and alive while the port may still send.
    explicit LinePrinter(FormFixture& f) : f_(f) {
        for (int line = 1; line <= 20; ++line) {
            held_[size_t(line)] = readReply(line, "Kasa " + QByteArray::number(line), 0, 0, 0);
        }
        f_.port.onWrite = [this](const QByteArray& req) {
            const int line = static_cast<uint8_t>(req[3]);
            // A barrier is an article read, not a company-line request. It is answered and left
            // out of `requests`, so the counts in the tests cover line traffic alone.
            if (static_cast<uint8_t>(req[1]) == Code::ReadArticle) {
                pending_.push(FormFixture::articleReadAnswer(req));
                return;
            }
            requests.push_back(req);
            if (static_cast<uint8_t>(req[1]) == 0x35) {
                lastRead_.clear();  // the reply before the next read is this ack
                if (!ignored.contains(line)) {
                    // Takes the first 37 payload bytes of the write (line, text and flags), drops
                    // the last two, and stores them as the reply to a later read. An ignored line
                    // skips this and keeps its old content although it is acknowledged below.
                    held_[size_t(line)] = FormFixture::frame(0x30, req.mid(3, 37));
                }
                pending_.push(ack ? ack(line) : FormFixture::frame(0x35, {uint8_t(line)}));
            } else if (static_cast<uint8_t>(req[1]) == 0x30) {
                // Works on a copy, so changing the first byte affects what is sent and leaves the
                // held line as it was.
                QByteArray reply = held_[size_t(line)];
                if (firstByte) {
                    reply[3] = static_cast<char>(firstByte(line));
                }
                pending_.push(reply);
                // The extra reply is queued right behind the real one, so it arrives when the form
                // has already asked for the next line. With Stale the first read adds nothing, as
                // there is no earlier reply yet.
                if (extra == Extra::Copy) {
                    pending_.push(reply);
                } else if (extra == Extra::Stale && !lastRead_.isEmpty()) {
                    pending_.push(lastRead_);
                }
                lastRead_ = reply;
            }
        };
    }
    // Nothing is answered until this is called. That lets a test act between the click, which
    // sends the first request, and the first reply.
    void run() { pending_.run(); }
    // Lines whose write the printer acknowledges but does not keep.
    QList<int> ignored;
    // The acknowledgement of a line's write.
    std::function<QByteArray(int line)> ack;
    // What a read reply carries at payload offset 0, where the printer keeps nothing the program
    // reads; the line number when unset.
    std::function<uint8_t(int line)> firstByte;
    // What the line adds after each read reply: the same reply again, or the read reply just
    // before it.
    enum class Extra { None, Copy, Stale } extra = Extra::None;
    std::vector<QByteArray> requests;

  private:
    FormFixture& f_;
    // Indexed by line number, so slot 0 stays unused.
    std::array<QByteArray, 21> held_;
    QByteArray lastRead_;
    // Must come after f_, because its initializer uses that reference.
    ReplyQueue pending_{f_.port};
};

// Row 7 keeps its text but is marked as not printed, so every write chain includes a line whose
// grid content differs from what is sent. The others are bold only.
void fillGrid(FormFixture& f) {
    for (int r = 1; r <= 20; ++r) {
        setRow(f, r, QStringLiteral("Red %1").arg(r), "0", "1", "0", r == 7 ? "0" : "1");
    }
}

// The counterpart of fillGrid: it has to change whenever the texts, the flags or the row 7
// exception there do.
QByteArray expectedWrite(int line) {
    return line == 7 ? emptyWriteRequest(7)
                     : writeRequest(line, "Red " + QByteArray::number(line), 0, 1, 0);
}

// Every line goes out, whatever payload the 0x35 acknowledgement carries; then all twenty are
// read back, and only a printer holding them all gets the success text.
TEST(CompanyLines, WriteChainSendsEveryLineThenReadsThemBack) {
    struct Ack {
        const char* what;
        std::function<QByteArray(int)> ack;
    };
    const Ack acks[] = {
        {"naming the line", [](int line) { return FormFixture::frame(0x35, {uint8_t(line)}); }},
        {"without payload", [](int) { return FormFixture::frame(0x35, QByteArray()); }},
        {"naming line 0", [](int) { return FormFixture::frame(0x35, {0}); }},
        {"with other payload",
         [](int) {
             return FormFixture::frame(0x35, {0x55, 0x41, 0x00});
         }},
    };
    for (const Ack& a : acks) {
        SCOPED_TRACE(a.what);
        FormFixture f;
        f.enterServiceMode();
        fillGrid(f);
        LinePrinter printer(f);
        printer.ack = a.ack;
        std::vector<QString> statuses;
        // The checking text is replaced by the final one before run() returns, so each change is
        // recorded as it happens.
        f.w.edtStatus.changed.connect([&] { statuses.push_back(f.w.edtStatus.text()); });
        f.w.btnCompanyWrite.setEnabled(true);
        f.w.btnCompanyWrite.click();
        printer.run();
        ASSERT_EQ(printer.requests.size(), 40u);
        for (int line = 1; line <= 20; ++line) {
            EXPECT_EQ(printer.requests[size_t(line - 1)], expectedWrite(line)) << "line " << line;
            EXPECT_EQ(printer.requests[size_t(line + 19)], readRequest(line)) << "line " << line;
        }
        EXPECT_NE(
            std::find(statuses.begin(), statuses.end(), QStringLiteral("Provera upisa u toku...")),
            statuses.end());
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
        EXPECT_TRUE(f.dialogs.boxes.empty());
        EXPECT_TRUE(f.w.page.enabled());
        EXPECT_EQ(f.w.PBar.position(), 0);
        EXPECT_EQ(f.w.names.cell(1, 3), QStringLiteral("Red 3"));
        // Counts on the port, not in `requests`, so that a late barrier would be noticed as well.
        const size_t sent = f.port.writes.size();
        f.clock.advance(30000);
        EXPECT_EQ(f.port.writes.size(), sent) << "nothing more goes out";
    }
}

// A read reply names no line: whatever its first byte holds, it answers the line asked for, in
// a read and in a write's read-back.
TEST(CompanyLines, RepliesAnswerTheLineAskedWhateverTheirFirstByte) {
    struct Case {
        const char* what;
        std::function<uint8_t(int)> firstByte;
    };
    const Case cases[] = {
        {"00", [](int) { return uint8_t(0); }},
        {"the next line's number", [](int line) { return uint8_t(line + 1); }},
        {"FF", [](int) { return uint8_t(0xFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        LinePrinter printer(f);
        printer.firstByte = c.firstByte;
        f.w.btnCompanyRead.click();
        printer.run();
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(row(f, r),
                      (QStringList{QStringLiteral("Kasa %1").arg(r), "0", "0", "0", "1"}))
                << "row " << r;
        }
        EXPECT_TRUE(f.w.btnCompanyWrite.enabled());

        fillGrid(f);
        // The button needs no help here, since the complete read above opened it.
        f.w.btnCompanyWrite.click();
        printer.run();
        EXPECT_EQ(printer.requests.size(), 60u) << "20 reads, 20 writes, 20 read back";
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(f.dialogs.boxes.empty()) << f.dialogs.boxes.front().text.toStdString();
    }
}

// A reply names no line, so the line's copy of an earlier reply could pass for the next line's
// answer: one that repeats a reply already taken has its line asked again behind a barrier, in a
// read and in a write's read-back; lines that are alike are still read.
TEST(CompanyLines, CopiesOfEarlierRepliesNeverAnswerALine) {
    struct Case {
        const char* what;
        LinePrinter::Extra extra;
    };
    const Case cases[] = {
        {"every reply twice", LinePrinter::Extra::Copy},
        {"each reply followed by the one before", LinePrinter::Extra::Stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        f.enterServiceMode();
        LinePrinter printer(f);
        // Without a line number in the first byte, replies for lines with equal content are
        // identical byte for byte, so only their order can tell them apart.
        printer.firstByte = [](int) { return uint8_t(0); };
        printer.extra = c.extra;
        f.w.btnCompanyRead.click();
        printer.run();
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno procitani podaci."));
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(row(f, r),
                      (QStringList{QStringLiteral("Kasa %1").arg(r), "0", "0", "0", "1"}))
                << "row " << r;
        }
        // Shows that a repeated reply really was met and handled by asking again. The number of
        // requests is not checked in this test, because lines asked twice add to it.
        EXPECT_GT(f.form.engine.BarriersSent, 0);

        // Two lines alike, each written empty: both are read back as such.
        fillGrid(f);
        setRow(f, 8, QString(), "0", "0", "0", "0");
        f.w.btnCompanyWrite.click();
        printer.run();
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
        EXPECT_TRUE(f.dialogs.boxes.empty()) << f.dialogs.boxes.front().text.toStdString();
        EXPECT_TRUE(f.w.page.enabled());
    }
}

// Lines the printer does not hold as sent are named in the box; the grid keeps what the user
// asked for, so a second click repeats the same write.
TEST(CompanyLines, WriteNamesTheLinesThePrinterDoesNotHold) {
    struct Case {
        QList<int> ignored;
        QString box;
    };
    const Case cases[] = {
        {{2}, QStringLiteral("Linija 2 nije upisana u kasu.")},
        {{2, 5}, QStringLiteral("Linije 2 i 5 nisu upisane u kasu.")},
        {{2, 5, 8}, QStringLiteral("Linije 2, 5 i 8 nisu upisane u kasu.")},
        {{20}, QStringLiteral("Linija 20 nije upisana u kasu.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        FormFixture f;
        f.enterServiceMode();
        fillGrid(f);
        LinePrinter printer(f);
        printer.ignored = c.ignored;
        f.w.btnCompanyWrite.setEnabled(true);
        f.w.btnCompanyWrite.click();
        printer.run();
        // A line that was not kept does not stop the read-back; all twenty are read before the box
        // names the ones that differ.
        ASSERT_EQ(printer.requests.size(), 40u);
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, QStringLiteral("Greska!!! "));
        EXPECT_EQ(f.dialogs.boxes[0].text, c.box);
        EXPECT_NE(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
        EXPECT_TRUE(f.w.page.enabled());
        for (int r = 1; r <= 20; ++r) {
            EXPECT_EQ(row(f, r), (QStringList{QStringLiteral("Red %1").arg(r), "0", "1", "0",
                                              r == 7 ? "0" : "1"}))
                << "row " << r;
        }

        // The printer takes them the second time.
        printer.ignored.clear();
        // Emptied so that the indexes and the count of 40 below belong to the second click alone.
        printer.requests.clear();
        f.dialogs.boxes.clear();
        f.w.btnCompanyWrite.click();
        printer.run();
        ASSERT_EQ(printer.requests.size(), 40u);
        for (int line = 1; line <= 20; ++line) {
            EXPECT_EQ(printer.requests[size_t(line - 1)], expectedWrite(line));
        }
        EXPECT_TRUE(f.dialogs.boxes.empty());
        EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
    }
}

// The lines go out, and are compared, as the grid was at the click, whatever it shows while
// the write runs.
TEST(CompanyLines, TheClickDecidesWhatIsWrittenAndCompared) {
    FormFixture f;
    f.enterServiceMode();
    fillGrid(f);
    LinePrinter printer(f);
    f.w.btnCompanyWrite.setEnabled(true);
    f.w.btnCompanyWrite.click();
    for (int r = 1; r <= 20; ++r) {
        setRow(f, r, QStringLiteral("Kasnije"), "1", "0", "1", "1");
    }
    printer.run();
    ASSERT_EQ(printer.requests.size(), 40u);
    for (int line = 1; line <= 20; ++line) {
        EXPECT_EQ(printer.requests[size_t(line - 1)], expectedWrite(line)) << "line " << line;
    }
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
}

// A read that ends early says how far it came and leaves the write closed.
TEST(CompanyLines, UnfinishedReadOpensNoWrite) {
    enum class End { Cancel, GiveUp };
    for (const End end : {End::Cancel, End::GiveUp}) {
        SCOPED_TRACE(end == End::Cancel ? "cancelled" : "given up");
        FormFixture f;
        f.enterServiceMode();
        f.w.btnCompanyWrite.setEnabled(true);  // a loaded file opened it
        f.w.btnCompanyRead.click();
        EXPECT_FALSE(f.w.btnCompanyWrite.enabled()) << "the read closes the write";
        for (int line = 1; line <= 5; ++line) {
            f.port.deliver(readReply(line, "L" + QByteArray::number(line), 0, 0, 0));
        }
        if (end == End::Cancel) {
            // Shown by hand, so the test does not depend on when the form itself would offer the
            // cancel button.
            f.w.BtnOtkaz.setVisible(true);
            f.w.BtnOtkaz.click();
        } else {
            f.clock.advance(4 * TransactionEngine::ReplyTimeoutMs);
            ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        }
        EXPECT_FALSE(f.w.btnCompanyWrite.enabled());
        EXPECT_EQ(f.w.edtStatus.text(),
                  QStringLiteral("Procitano 5 od 20. Upis je moguc tek posle celog citanja."));
        // Lines that arrived before the end stay in the grid, although they cannot be written back
        // yet.
        EXPECT_EQ(f.w.names.cell(1, 5), QStringLiteral("L5"));
    }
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
    // The read-back finds what was written (line 5 now without its attributes).
    for (int line = 1; line <= 20; ++line) {
        ASSERT_EQ(f.port.lastWrite(), readRequest(line)) << "line " << line;
        // Each reply is cut from the matching write in the same way as LinePrinter does it, so the
        // comparison finds every line as sent.
        f.port.deliver(FormFixture::frame(0x30, expectedWrites[size_t(line - 1)].mid(3, 37)));
    }
    EXPECT_TRUE(f.dialogs.boxes.empty());
    EXPECT_EQ(f.w.edtStatus.text(), QStringLiteral("Uspesno upisani podaci"));
}

// The whole grid is checked before the first request. Rows 1 and 2 would be fine to send, yet
// nothing goes out, so the printer is not left with part of the lines changed.
TEST(CompanyLines, TooLongPrintedLineIsRefusedBeforeAnythingIsSent) {
    FormFixture f;
    f.enterServiceMode();
    setRow(f, 3, QStringLiteral("Naziv firme koji je malo predug!!"), "0", "0", "0", "1");
    // One more than the 32 characters that fit; a shorter text would make the rest of the test
    // meaningless.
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
    // Row 1 was never filled, so the first request of the chain is an empty line.
    EXPECT_EQ(f.port.lastWrite(), emptyWriteRequest(1));
}

TEST(CompanyLines, OutsideServiceMode) {
    FormFixture f;
    f.w.BtnCom.click();
    // The handlers are called directly, so the check inside them is what is tested and not the
    // state of the buttons. The read explains itself in a box, while the write returns silently.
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
    // Confirms that the mode was entered, so the disabled buttons below come from the restriction
    // and not from a failed switch.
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
        // row() starts at column 1, so the heading of the number column needs its own check.
        EXPECT_EQ(f.w.names.cell(0, 0), QStringLiteral("Rbr"));
    }
}

}  // namespace
}  // namespace tarvik::testing
