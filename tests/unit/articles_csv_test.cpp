/*
 * Checks how the article grid is written to a CSV file and read back, mostly by pressing the
 * form's save and load buttons with a scripted answer waiting in the file dialog. Each test then
 * compares grid cells, file bytes and the two dialog records: boxes for notices, errors for
 * failures. A load changes columns 0 to 3 of the rows it has lines for and, when it succeeds,
 * shows row 1 in the editor fields. The failure tests cover refused paths, overlong lines, bad tax
 * fields and a save that breaks off part-way.
 */
#include "files/articles_csv.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/articles_transfer.h"
#include "tests/support/form_fixture.h"
#include "window/platform_error.h"

namespace tarvik::testing {
namespace {

const QString Saved = QStringLiteral("Podaci uspesno upisani!");
const QString Loaded = QStringLiteral("Podaci uspesno procitani!");

QString cp(const char* bytes) {
    return fromCp1251(QByteArray(bytes));
}

// A failed open marks the test as failed but does not stop it; the caller then compares against an
// empty array.
QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The ASSERT macros return from this helper only, so a test goes on after a failed write, though
// it is already marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A form together with a temporary directory of its own, which is removed with the fixture, so
// tests share no files.
struct CsvFixture {
    explicit CsvFixture(FixedRegional regional = FixedRegional::comma()) : f(regional) {}
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The path has to be queued before the click, because a dialog that finds no queued answer
    // counts as cancelled.
    void load(const QByteArray& bytes) {
        writeFile(path("in.csv"), bytes);
        f.dialogs.openAnswers.push_back(path("in.csv"));
        f.w.btnAFLoad.click();
    }
    QTemporaryDir dir;
    FormFixture f;
};

TEST(ArticlesCsvFields, ExtractionFollowsTheQuoteRules) {
    struct Case {
        const char* line;
        QStringList fields;
    };
    // Four fields are expected whatever the line holds: missing ones come back empty and surplus
    // ones are dropped. In the fourth case the quote after a hides separators up to the one before
    // X, and the quote after X opens again up to the line's end, so everything behind the number
    // is one field with its quotes kept.
    const Case cases[] = {
        {"1;\"Karta \"\"A\"\"\";12,5;\"X\";0;0", {"1", "Karta \"A\"", "12,5", "X"}},
        {"2;\"a;b\";3;\"Y\"", {"2", "a;b", "3", "Y"}},
        {"7;ab\"\"c;3", {"7", "ab\"c", "3", ""}},
        // A lone quote hides the separators up to the next quote.
        {"5;a\"b;12,5;\"X\";3;4", {"5", "a\"b;12,5;\"X\";3;4", "", ""}},
        {"1;\";", {"1", "\";", "", ""}},
        {"1;\"", {"1", "", "", ""}},
        {"1;\"\";x", {"1", "", "x", ""}},
        {"", {"", "", "", ""}},
        {"a;b;c;d;e;f;g", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csvFields(QString::fromLatin1(c.line), 4, QLatin1Char(';')), c.fields) << c.line;
    }
    // With the comma as separator the quoted comma still belongs to the name, and the point in 1.5
    // is plain text.
    EXPECT_EQ(csvFields(QStringLiteral("1,\"a,b\",1.5"), 4, QLatin1Char(',')),
              (QStringList{"1", "a,b", "1.5", ""}));
}

// The separator follows the regional settings: a semicolon where the decimal mark is a comma, a
// comma where it is a point. Either way the name and the tax letter are quoted, and a quote inside
// the name is doubled.
TEST(ArticlesCsvSave, LinesQuoteTheNameAndTheLetterInWindows1251) {
    struct Case {
        const char* name;
        FixedRegional regional;
        const char* price;
        QByteArray line1;
        QByteArray line2;
    };
    const Case cases[] = {
        {"comma", FixedRegional::comma(), "12,5",
         QByteArray("1;\"Karta \"\"A\"\" \x80\xE0\xEA\";12,5;\"\xC6\";4;10,5\r\n"),
         QByteArray("2;\"a;b\";0,00;\"\xC0\";0;0\r\n")},
        {"point", FixedRegional::point(), "12.5",
         QByteArray("1,\"Karta \"\"A\"\" \x80\xE0\xEA\",12.5,\"\xC6\",4,10.5\r\n"),
         QByteArray("2,\"a;b\",0.00,\"\xC0\",0,0\r\n")},
    };
    for (const Case& c : cases) {
        CsvFixture t(c.regional);
        auto& g = t.f.w.sgArticles;
        g.setCell(1, 1, QStringLiteral("Karta \"A\" ") + cp("\x80\xE0\xEA"));
        g.setCell(2, 1, QString::fromLatin1(c.price));
        // Index 5 is the letter Ж, the byte C6 in Windows-1251, which the expected line carries
        // between quotes.
        g.setCell(3, 1, TaxLetters()[5]);
        g.setCell(4, 1, QStringLiteral("4"));
        g.setCell(5, 1,
                  QString::fromLatin1(c.name) == QLatin1String("comma") ? QStringLiteral("10,5")
                                                                        : QStringLiteral("10.5"));
        // Only the name is set here, so the rest of the second line shows what an untouched row
        // saves: a zero price, the first tax letter and two zeros.
        g.setCell(1, 2, QStringLiteral("a;b"));
        t.f.dialogs.saveAnswers.push_back(t.path("out.csv"));
        t.f.w.btnAFSave.click();
        EXPECT_EQ(t.f.dialogs.lastDefaultName, QStringLiteral("artikli.CSV"));
        ASSERT_EQ(t.f.dialogs.boxes.size(), 1u) << c.name;
        EXPECT_EQ(t.f.dialogs.boxes[0].caption, NoticeCaption);
        EXPECT_EQ(t.f.dialogs.boxes[0].text, Saved);
        const QByteArray bytes = readFile(t.path("out.csv"));
        // One line for each of the 3000 rows, empty names included, and the last line ends in CR
        // LF too.
        EXPECT_EQ(bytes.count("\r\n"), 3000) << c.name;
        EXPECT_TRUE(bytes.startsWith(c.line1 + c.line2)) << bytes.left(120).toStdString();
        EXPECT_TRUE(bytes.endsWith(
            QByteArray(c.name[0] == 'c' ? "3000;\"\";" : "3000,\"\",") +
            QByteArray(c.name[0] == 'c' ? "0,00;\"\xC0\";0;0\r\n" : "0.00,\"\xC0\",0,0\r\n")))
            << c.name;
    }
}

// The parameter is true for the decimal comma and false for the decimal point.
class ArticlesCsvRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ArticlesCsvRoundTrip, SaveThenLoadReproducesColumnsZeroToThree) {
    CsvFixture t(GetParam() ? FixedRegional::comma() : FixedRegional::point());
    auto& g = t.f.w.sgArticles;
    const QString dec = GetParam() ? QStringLiteral(",") : QStringLiteral(".");
    // These names hold what could upset the quoting: lone and doubled quotes, both separators, a
    // quote right before a separator, a single blank, and nothing at all.
    const QString names[] = {QStringLiteral("Karta \"A\""), QStringLiteral("a;b,c"),
                             QStringLiteral("\""),          QStringLiteral("\"\""),
                             QStringLiteral(" "),           cp("\x80\xE0\xEA \xC6"),
                             QStringLiteral("x\";y"),       QString()};
    for (int r = 1; r <= 3000; ++r) {
        g.setCell(1, r, names[r % 8]);
        g.setCell(2, r, QString::number(r) + dec + QString::number(r % 100));
        // Names repeat every 8 rows, tax letters every 9 and empty tax cells every 10, so the
        // combinations vary down the grid. Row 23 gets letter 5, as 23 % 9 is 5; row 19 gets none,
        // as 19 % 10 is 9.
        g.setCell(3, r, r % 10 == 9 ? QString() : TaxLetters()[size_t(r % 9)]);
        g.setCell(4, r, QString::number(r * 2));
    }
    g.setCell(0, 17, QStringLiteral("x;\"y"));  // even an odd number field comes back
    std::vector<std::array<QString, 4>> saved;
    for (int r = 1; r <= 3000; ++r) {
        saved.push_back({g.cell(0, r), g.cell(1, r), g.cell(2, r), g.cell(3, r)});
    }
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFSave.click();
    for (int r = 1; r <= 3000; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Overwriting the four columns makes sure that a match below comes from the file and
            // not from cells the load left alone.
            g.setCell(c, r, QStringLiteral("?"));
        }
    }
    t.f.dialogs.openAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFLoad.click();
    ASSERT_TRUE(t.f.dialogs.errors.empty()) << t.f.dialogs.errors[0].toStdString();
    for (int r = 1; r <= 3000; ++r) {
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(g.cell(c, r), saved[size_t(r - 1)][size_t(c)]) << "cell " << c << "," << r;
        }
        // Column 4 was not overwritten above and is not taken from the file, so it must still hold
        // the value set before the save.
        ASSERT_EQ(g.cell(4, r), QString::number(r * 2));
    }
    // The first box belongs to the save, the second to the load.
    ASSERT_EQ(t.f.dialogs.boxes.size(), 2u);
    EXPECT_EQ(t.f.dialogs.boxes[1].caption, NoticeCaption);
    EXPECT_EQ(t.f.dialogs.boxes[1].text, Loaded);
}

// A line break inside a name would split its line and push every later article down a row. Control
// characters below the blank are therefore dropped, a NUL ends the name, and the character 7F
// stays.
TEST_P(ArticlesCsvRoundTrip, NamesWithControlCharactersMoveNoRowAndLoadBackAsSaved) {
    CsvFixture t(GetParam() ? FixedRegional::comma() : FixedRegional::point());
    auto& g = t.f.w.sgArticles;
    const QChar nul(0);
    struct NameCase {
        QString inGrid;
        QString loaded;  // what the file keeps of it
    };
    const NameCase cases[] = {
        {QStringLiteral("Kar\nta"), QStringLiteral("Karta")},
        {QStringLiteral("Dnevna\r\nkarta"), QStringLiteral("Dnevnakarta")},
        {QStringLiteral("a\rb"), QStringLiteral("ab")},
        {QStringLiteral("\"\n\";x"), QStringLiteral("\"\";x")},
        {QStringLiteral("tab\there"), QStringLiteral("tabhere")},
        {QStringLiteral("AB") + nul + QStringLiteral("CD"), QStringLiteral("AB")},
        {nul + QStringLiteral("x"), QString()},
        {QStringLiteral("del\x7F\"q\";,"), QStringLiteral("del\x7F\"q\";,")},
        {QStringLiteral("\""), QStringLiteral("\"")},
    };
    const int count = static_cast<int>(std::size(cases));
    for (int r = 1; r <= 3000; ++r) {
        // The rows behind the special names get names carrying their own number, so a shift
        // anywhere shows up as a wrong name.
        g.setCell(1, r, r <= count ? cases[r - 1].inGrid : QStringLiteral("N%1").arg(r));
    }
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFSave.click();
    EXPECT_EQ(readFile(t.path("a.csv")).count("\r\n"), 3000);

    // Loading into a second form leaves no cell of the first one that could hide a loss.
    CsvFixture fresh(GetParam() ? FixedRegional::comma() : FixedRegional::point());
    auto& h = fresh.f.w.sgArticles;
    fresh.f.dialogs.openAnswers.push_back(t.path("a.csv"));
    fresh.f.w.btnAFLoad.click();
    ASSERT_TRUE(fresh.f.dialogs.errors.empty()) << fresh.f.dialogs.errors[0].toStdString();
    for (int r = 1; r <= count; ++r) {
        EXPECT_EQ(h.cell(1, r).toStdU16String(), cases[r - 1].loaded.toStdU16String())
            << "row " << r;
    }
    for (int r = 1; r <= 3000; ++r) {
        ASSERT_EQ(h.cell(0, r), QString::number(r)) << "no row moves";
        ASSERT_EQ(h.cell(2, r), g.cell(2, r));
        ASSERT_EQ(h.cell(3, r), g.cell(3, r));
    }
    EXPECT_EQ(h.cell(1, 3000), QStringLiteral("N3000"));

    // What was loaded is saved again byte for byte.
    fresh.f.dialogs.saveAnswers.push_back(t.path("b.csv"));
    // The first save already dropped what the file can't keep, so a second round has nothing left
    // to change.
    fresh.f.w.btnAFSave.click();
    EXPECT_EQ(readFile(t.path("b.csv")), readFile(t.path("a.csv")));
}

TEST(ArticlesCsvLoad, ANulEndsTheFieldAndNothingBehindItIsSent) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    // The literal is split after the second NUL because \0 followed by the digit 5 would be read
    // as one octal escape. The price field thus holds 1, NUL, 5 and loads as 1.
    const char file[] =
        "1;\"AB\0CD\";1\0"
        "5;\"\xC6\"\r\n2;\"\tX\x01Y\x1F\";2,5;\"\xC0\"\r\n";
    // The size is passed because the text contains NULs; the 1 taken off is the terminator the
    // compiler adds.
    t.load(QByteArray(file, sizeof file - 1));
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("AB"));
    EXPECT_EQ(g.cell(2, 1), QStringLiteral("1"));
    EXPECT_EQ(g.cell(3, 1), TaxLetters()[5]);
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("XY"));
    EXPECT_EQ(g.cell(2, 2), QStringLiteral("2,5"));
    const auto payload = articleWritePayload(g, 1, QLatin1Char(','));
    ASSERT_TRUE(payload);
    // The name takes 32 bytes behind the first two: AB and 30 zeros, with no trace of the CD that
    // followed the NUL.
    EXPECT_EQ(payload->mid(2, 32), QByteArray("AB") + QByteArray(30, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Locales, ArticlesCsvRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "comma" : "point"; });

// Rows are filled by the position of the line, not by the number in it: the line numbered 101 goes
// to row 1. The 77s in the last two fields must not reach columns 4 and 5.
TEST(ArticlesCsvLoad, TenLinesChangeColumnsZeroToThreeOfTenRows) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    for (int r = 1; r <= 11; ++r) {
        g.setCell(4, r, QStringLiteral("9"));
        g.setCell(5, r, QStringLiteral("8,5"));
    }
    // Starting from a far-off cell makes the jump to row 1, column 1 at the end of the load
    // visible.
    g.select(3, 20);
    QByteArray file;
    for (int i = 1; i <= 10; ++i) {
        file += QByteArray::number(100 + i) + ";\"N" + QByteArray::number(i) + "\";" +
                QByteArray::number(i) + ",5;\"\xC6\";77;77\r\n";
    }
    t.load(file);
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(g.cell(0, r), QString::number(100 + r));
        EXPECT_EQ(g.cell(1, r), QStringLiteral("N%1").arg(r));
        EXPECT_EQ(g.cell(2, r), QStringLiteral("%1,5").arg(r));
        EXPECT_EQ(g.cell(3, r), TaxLetters()[5]);
        EXPECT_EQ(g.cell(4, r), QStringLiteral("9"));
        EXPECT_EQ(g.cell(5, r), QStringLiteral("8,5"));
    }
    // Row 11 has no line in the file and keeps its number, empty name, zero price and first tax
    // letter.
    EXPECT_EQ(g.cell(0, 11), QStringLiteral("11"));
    EXPECT_EQ(g.cell(1, 11), QString());
    EXPECT_EQ(g.cell(2, 11), QStringLiteral("0,00"));
    EXPECT_EQ(g.cell(3, 11), TaxLetters()[0]);
    EXPECT_EQ(g.selectedRow(), 1);
    EXPECT_EQ(g.selectedCol(), 1);
    EXPECT_EQ(t.f.w.edtArticleName.text(), QStringLiteral("N1"));
    EXPECT_EQ(t.f.w.edtAPrice.text(), QStringLiteral("1,5"));
    EXPECT_EQ(t.f.w.cbATG.index(), 5);
    ASSERT_EQ(t.f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(t.f.dialogs.boxes[0].text, Loaded);
}

// Each line has its own peculiarity and fills the row of the same number, so a wrongly counted
// line end would also show here. A tax field beginning with a digit is an index into the letters,
// quoted or not; one past the last index, 8, empties the cell.
TEST(ArticlesCsvLoad, FieldsShortQuotedOrOddFillTheirCells) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    t.load(
        QByteArray("1;\"Tri polja\";5\r\n"         // three fields: the tax cell is emptied
                   "2;a\"b;12,5;\"\xC6\";3;4\r\n"  // a lone quote swallows what follows
                   "3;x\"\"y;1;\"\"\r\n"           // two quotes in a row become one
                   "4;\"Z\";1;3\n"                 // LF alone ends a line, 3 is Ђ
                   "5;\"Z\";1;12\r"                // so does CR; 12 is past the letters
                   "6;\"Z\";1;X\r\n"               // a letter is taken unchecked
                   "7;\"Z\";1;\"8\""));            // the last line needs no line end
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("Tri polja"));
    EXPECT_EQ(g.cell(2, 1), QStringLiteral("5"));
    EXPECT_EQ(g.cell(3, 1), QString());
    EXPECT_EQ(g.cell(1, 2), cp("a\"b;12,5;\"\xC6\";3;4"));
    EXPECT_EQ(g.cell(2, 2), QString());
    EXPECT_EQ(g.cell(3, 2), QString());
    EXPECT_EQ(g.cell(1, 3), QStringLiteral("x\"y"));
    EXPECT_EQ(g.cell(3, 3), QString());
    EXPECT_EQ(g.cell(3, 4), TaxLetters()[3]);
    EXPECT_EQ(g.cell(3, 5), QString());
    EXPECT_EQ(g.cell(3, 6), QStringLiteral("X"));
    EXPECT_EQ(g.cell(3, 7), TaxLetters()[8]);
    // Seven lines with mixed line ends fill seven rows, and row 8 keeps its number.
    EXPECT_EQ(g.cell(0, 8), QStringLiteral("8"));
    EXPECT_TRUE(t.f.dialogs.errors.empty());
}

// The load stops at the bad field and undoes nothing: row 1 is complete, row 2 has its name and
// the raw text 3a in the tax cell, and row 3 is as before. The error takes the place of the
// success box.
TEST(ArticlesCsvLoad, TaxFieldStartingWithADigitButNoNumberStopsTheLoad) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    g.select(2, 50);
    t.load(QByteArray("1;\"A\";1;0\r\n2;\"B\";2;3a\r\n3;\"C\";3;1\r\n"));
    ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(t.f.dialogs.errors[0].contains(QStringLiteral("3a")));
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
    EXPECT_EQ(g.cell(3, 1), TaxLetters()[0]);
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("B"));
    EXPECT_EQ(g.cell(3, 2), QStringLiteral("3a"));
    EXPECT_EQ(g.cell(1, 3), QString());
    // The load stopped before showing row 1.
    EXPECT_EQ(g.selectedRow(), 50);
    EXPECT_EQ(t.f.w.edtArticleName.text(), QString());
}

// The grid holds 3000 articles; the five lines beyond that are neither an error nor a reason to
// withhold the success box.
TEST(ArticlesCsvLoad, LinesAfterThe3000thAreNotRead) {
    CsvFixture t;
    QByteArray file;
    for (int i = 1; i <= 3005; ++i) {
        file += QByteArray::number(i) + ";\"L" + QByteArray::number(i) + "\";1;0\r\n";
    }
    t.load(file);
    EXPECT_EQ(t.f.w.sgArticles.cell(1, 3000), QStringLiteral("L3000"));
    EXPECT_TRUE(t.f.dialogs.errors.empty());
    ASSERT_EQ(t.f.dialogs.boxes.size(), 1u);
}

TEST(ArticlesCsvLoad, CancelledOrFailedLoad) {
    {
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        g.setCell(1, 1, QStringLiteral("Prva"));
        g.select(4, 9);
        // Even a cancelled load moves the selection to row 1 and shows that row in the editor
        // fields.
        t.f.w.btnAFLoad.click();  // no answer: cancelled
        EXPECT_EQ(t.f.dialogs.lastDefaultName, QStringLiteral("artikli.CSV"));
        EXPECT_TRUE(t.f.dialogs.boxes.empty());
        EXPECT_EQ(g.selectedRow(), 1);
        EXPECT_EQ(g.selectedCol(), 1);
        EXPECT_EQ(t.f.w.edtArticleName.text(), QStringLiteral("Prva"));
    }
    CsvFixture t;
    t.f.dialogs.openAnswers.push_back(t.path("missing.csv"));
    t.f.w.btnAFLoad.click();
    // A missing file goes to the error record, not to a notice box.
    EXPECT_EQ(t.f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
}

// Opening a FIFO for reading can wait forever for a writer, and /dev/zero never ends, so the kind
// of file has to be known before reading starts. Each refusal names its reason in the message.
TEST(ArticlesCsvLoad, OnlyARegularFileIsOpened) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    const QString fifo = t.path("fifo.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("to je cev (FIFO), a ne obican fajl")},
        {QStringLiteral("/dev/zero"), QStringLiteral("to je uredjaj, a ne obican fajl")},
        {t.dir.path(), QStringLiteral("to je folder, a ne obican fajl")},
        {t.path("missing.csv"), QStringLiteral("fajl ne moze da se otvori (fajl ne postoji)")},
    };
    g.select(2, 40);
    for (const Case& c : cases) {
        // The four cases share one form, so the record is emptied to let each case count its own
        // error.
        t.f.dialogs.errors.clear();
        t.f.dialogs.openAnswers.push_back(c.path);
        t.f.w.btnAFLoad.click();
        ASSERT_EQ(t.f.dialogs.errors.size(), 1u) << c.path.toStdString();
        EXPECT_EQ(t.f.dialogs.errors[0],
                  QStringLiteral("Fajl \"%1\" ne moze da se ucita: %2.").arg(c.path, c.reason));
        EXPECT_TRUE(t.f.dialogs.boxes.empty());
        EXPECT_EQ(g.cell(0, 1), QStringLiteral("1"));
        EXPECT_EQ(g.selectedRow(), 40) << "the load stopped before showing row 1";
    }
}

// A line of exactly the longest allowed length still loads, one character more is refused, and the
// lines before the refused one stay in the grid.
TEST(ArticlesCsvLoad, ALineLongerThanAnyArticleLineStopsTheLoadWithoutReadingOn) {
    const QByteArray good("1;\"A\";1;0\r\n2;\"B\";2;1\r\n");
    struct Case {
        QByteArray third;
        bool refused;
    };
    // Besides the name, the third line has 8 characters: 3 up to the opening quote and 5 from the
    // closing one. With the bound of 512 that the message names, 504 letters fill the line exactly
    // and 505 are one too many.
    const Case cases[] = {
        {"3;\"" + QByteArray(ArticlesCsvMaxLineLength - 8, 'c') + "\";3;2\r\n", false},
        {"3;\"" + QByteArray(ArticlesCsvMaxLineLength - 7, 'c') + "\";3;2\r\n", true},
        {QByteArray(3 * 1024 * 1024, 'x'), true},  // a file without line end
    };
    for (const Case& c : cases) {
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        t.load(good + c.third);
        EXPECT_EQ(g.cell(1, 2), QStringLiteral("B"));
        if (!c.refused) {
            EXPECT_EQ(g.cell(1, 3).size(), ArticlesCsvMaxLineLength - 8);
            EXPECT_TRUE(t.f.dialogs.errors.empty());
            continue;
        }
        ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
        EXPECT_EQ(t.f.dialogs.errors[0],
                  QStringLiteral("Red 3 fajla ima vise od 512 znakova, a red sa artiklom je mnogo "
                                 "kraci. Ucitavanje je prekinuto na tom redu."));
        EXPECT_TRUE(t.f.dialogs.boxes.empty());
        EXPECT_EQ(g.cell(0, 3), QStringLiteral("3"));
        EXPECT_EQ(g.cell(1, 3), QString());

        // The read stops right behind the bound.
        QFile file(t.path("in.csv"));
        // The load is called directly this time, because the test needs the file object to see how
        // far it was read. The button turns the same exception into an error message.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_THROW(loadArticlesCsv(file, g, QLatin1Char(';')), PlatformError);
        // One character beyond the bound is enough to know that the line is too long, so the 3 MiB
        // case must not be read to its end.
        EXPECT_LE(file.pos(), good.size() + ArticlesCsvMaxLineLength + 1);
    }
}

// The load reads the file a few lines at a time: a line end split between two reads (the CR of
// a line of the longest length in one, its LF in the next) is one line end all the same.
TEST(ArticlesCsvLoad, ALineEndSplitBetweenReadsIsOneLineEnd) {
    // The quotes, separators, number, price and tax letter index take 8 characters, and the name
    // fills the rest up to the bound.
    const QByteArray longest = "1;\"" + QByteArray(ArticlesCsvMaxLineLength - 8, 'c') + "\";3;2";
    ASSERT_EQ(longest.size(), ArticlesCsvMaxLineLength);
    for (const char* end : {"\r\n", "\r", "\n"}) {
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        // Two longest lines in a row put the line end at different offsets from the start of the
        // file. The last line has no line end, so exactly four rows are filled.
        t.load(longest + end + longest + end + "3;\"C\";3;0" + end + "4;\"D\";4;0");
        EXPECT_TRUE(t.f.dialogs.errors.empty()) << end;
        EXPECT_EQ(g.cell(1, 2).size(), ArticlesCsvMaxLineLength - 8) << end;
        EXPECT_EQ(g.cell(1, 3), QStringLiteral("C")) << end;
        EXPECT_EQ(g.cell(1, 4), QStringLiteral("D")) << end;
        EXPECT_EQ(g.cell(2, 5), QStringLiteral("0,00")) << end << ": no empty line in between";
    }
}

TEST(ArticlesCsvSave, ARowTheLoadWouldRefuseIsNotSaved) {
    CsvFixture t;
    // Every quote is doubled in the file, so this name alone takes twice the bound. The length
    // that counts is that of the finished line, not of the cell.
    t.f.w.sgArticles.setCell(1, 7, QString(ArticlesCsvMaxLineLength, u'"'));
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFSave.click();
    ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
    EXPECT_EQ(t.f.dialogs.errors[0],
              QStringLiteral("Artikal 7 ne moze da se upise u fajl: njegov red bi imao vise od "
                             "512 znakova, a toliki red ne moze da se ucita."));
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
    // The refusal must not leave an empty or partial file behind.
    EXPECT_FALSE(QFile::exists(t.path("a.csv")));
}

// Limits the size of files this process may write, so that a save fails part-way.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process; once it is ignored, a write past the limit fails
        // with EFBIG instead, which the save can report.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the signal handler does, so no write can meet the low
        // limit with the default action in place.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST(ArticlesCsvSave, FailedSaveLeavesTheOldFileAndReportsTheError) {
    CsvFixture t;
    const QByteArray old("1;\"Stari\";1,00;\"\xC0\";0;0\r\n");
    writeFile(t.path("a.csv"), old);
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    {
        // The limit holds for every file the process writes, so the block ends right after the
        // click, before the checks.
        FileSizeLimit limit(4096);  // the 3000 lines need far more
        t.f.w.btnAFSave.click();
    }
    ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
    // The cause the system gave, not an unknown error found at the end.
    EXPECT_EQ(t.f.dialogs.errors[0],
              QStringLiteral("%1: %2").arg(t.path("a.csv"), qt_error_string(EFBIG)));
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
    // The old bytes are still there and no second visible file lies beside them, so a failed save
    // costs the user nothing already stored.
    EXPECT_EQ(readFile(t.path("a.csv")), old);
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files), QStringList{"a.csv"});

    // Anything but a regular file is left as it is.
    const QString fifo = t.path("fifo.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    t.f.dialogs.saveAnswers.push_back(fifo);
    t.f.w.btnAFSave.click();
    ASSERT_EQ(t.f.dialogs.errors.size(), 2u);
    EXPECT_EQ(t.f.dialogs.errors[1], fifo + QStringLiteral(": to je cev (FIFO), a ne obican fajl"));
    // The FIFO must not have been replaced by a regular file of the same name.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    // Taking the FIFO's error off brings the count back to one, so the next failure is again the
    // second entry.
    t.f.dialogs.errors.pop_back();

    // A directory that does not exist is not created for the save; the attempt adds one error and
    // no box.
    t.f.dialogs.saveAnswers.push_back(t.path("no/such/dir/a.csv"));
    t.f.w.btnAFSave.click();
    EXPECT_EQ(t.f.dialogs.errors.size(), 2u);
    EXPECT_TRUE(t.f.dialogs.boxes.empty());

    t.f.w.btnAFSave.click();  // cancelled: nothing happens
    EXPECT_EQ(t.f.dialogs.errors.size(), 2u);
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
}

}  // namespace
}  // namespace tarvik::testing
