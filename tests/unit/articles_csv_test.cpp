/*
 * Drives the article grid's save and load buttons through a form on fakes, and checks the CSV
 * bytes, the grid cells, the selection and the messages that result. Each test queues a path as
 * the dialog's answer, clicks, and then reads the recorded boxes and errors. The separator goes
 * with the regional settings: a semicolon beside a decimal comma, a comma beside a decimal point.
 * A load takes columns 0 to 3 into the row that a line's number names, and one bad line refuses
 * the whole file. markRows and markedRow work as a pair to show that a refused or partial load
 * leaves other cells alone.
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
#include <map>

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

// The bytes end at the first NUL, since QByteArray measures a plain char pointer that way; text
// with a NUL inside needs an explicit length.
QString cp(const char* bytes) {
    return fromCp1251(QByteArray(bytes));
}

// Uses EXPECT because ASSERT can't stand in a function that returns a value. When the file doesn't
// open, the test is marked failed and goes on with empty bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT leaves this function only, not the test that called it. The file is closed on
// return, so the bytes are on disk before a load opens it, and a second call with the same path
// replaces the content.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One form with a temporary directory of its own. The directory is removed with the fixture, so a
// path taken from one fixture is usable in another only while the first one lives.
struct CsvFixture {
    explicit CsvFixture(FixedRegional regional = FixedRegional::comma()) : f(regional) {}
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void load(const QByteArray& bytes) {
        writeFile(path("in.csv"), bytes);
        // The answer must be queued before the click: the handler asks the dialog at once, and an
        // empty queue counts as cancelled.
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
    // Four fields are asked for each time. The first line has six, so its last two are dropped,
    // and its doubled quotes shrink to one. Shorter lines are padded with empty fields, down to
    // the empty line that gives four of them.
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
    // With a comma as separator the quotes protect the comma in the name, and the decimal point
    // needs no protection.
    EXPECT_EQ(csvFields(QStringLiteral("1,\"a,b\",1.5"), 4, QLatin1Char(',')),
              (QStringList{"1", "a,b", "1.5", ""}));
}

TEST(ArticlesCsvSave, LinesQuoteTheNameAndTheLetterInWindows1251) {
    struct Case {
        const char* name;
        FixedRegional regional;
        const char* price;
        QByteArray line1;
        QByteArray line2;
    };
    // Row 2 gets only a name, so the rest of its line shows what an untouched row holds: price
    // 0,00, the first tax letter and two zeros. Only the separator and the decimal sign differ
    // between the two cases.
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
        // Letter 5 is the byte C6 in Windows-1251, which is what line1 expects between the quotes.
        g.setCell(3, 1, TaxLetters()[5]);
        g.setCell(4, 1, QStringLiteral("4"));
        g.setCell(5, 1,
                  QString::fromLatin1(c.name) == QLatin1String("comma") ? QStringLiteral("10,5")
                                                                        : QStringLiteral("10.5"));
        g.setCell(1, 2, QStringLiteral("a;b"));
        t.f.dialogs.saveAnswers.push_back(t.path("out.csv"));
        t.f.w.btnAFSave.click();
        EXPECT_EQ(t.f.dialogs.lastDefaultName, QStringLiteral("artikli.CSV"));
        ASSERT_EQ(t.f.dialogs.boxes.size(), 1u) << c.name;
        EXPECT_EQ(t.f.dialogs.boxes[0].caption, NoticeCaption);
        EXPECT_EQ(t.f.dialogs.boxes[0].text, Saved);
        const QByteArray bytes = readFile(t.path("out.csv"));
        // Every row is saved, filled or not, so the file has 3000 line ends although only two rows
        // were touched.
        EXPECT_EQ(bytes.count("\r\n"), 3000) << c.name;
        EXPECT_TRUE(bytes.startsWith(c.line1 + c.line2)) << bytes.left(120).toStdString();
        // The first letter of the case name picks the expected form: 'c' for the comma case. The
        // last row was never touched, so it ends the file with an empty name and the starting
        // values.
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
    // Names that strain the quoting: separators, lone and doubled quotes, a blank, Cyrillic and
    // nothing at all. Row r takes entry r % 8, so row 1 gets "a;b,c", row 7 the empty name and row
    // 8 the first entry.
    const QString names[] = {QStringLiteral("Karta \"A\""), QStringLiteral("a;b,c"),
                             QStringLiteral("\""),          QStringLiteral("\"\""),
                             QStringLiteral(" "),           cp("\x80\xE0\xEA \xC6"),
                             QStringLiteral("x\";y"),       QString()};
    for (int r = 1; r <= 3000; ++r) {
        g.setCell(1, r, names[r % 8]);
        // The price repeats the row number, so a line that landed in a wrong row would show: row
        // 105 gets 105,5 with the decimal comma.
        g.setCell(2, r, QString::number(r) + dec + QString::number(r % 100));
        // Every tenth row, starting at 9, has no tax letter, so the empty field makes the round
        // trip too. The others cycle through the nine letters, row 14 taking letter 5.
        g.setCell(3, r, r % 10 == 9 ? QString() : TaxLetters()[size_t(r % 9)]);
        g.setCell(4, r, QString::number(r * 2));
    }
    std::vector<std::array<QString, 4>> saved;
    for (int r = 1; r <= 3000; ++r) {
        saved.push_back({g.cell(0, r), g.cell(1, r), g.cell(2, r), g.cell(3, r)});
    }
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFSave.click();
    // Column 0 is wiped as well, so the load has to restore the article number and can't pass on
    // what the grid still held.
    for (int r = 1; r <= 3000; ++r) {
        for (int c = 0; c < 4; ++c) {
            g.setCell(c, r, QStringLiteral("?"));
        }
    }
    t.f.dialogs.openAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFLoad.click();
    // The text behind << is evaluated only when the check fails, so errors[0] is never read from
    // an empty list.
    ASSERT_TRUE(t.f.dialogs.errors.empty()) << t.f.dialogs.errors[0].toStdString();
    for (int r = 1; r <= 3000; ++r) {
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(g.cell(c, r), saved[size_t(r - 1)][size_t(c)]) << "cell " << c << "," << r;
        }
        ASSERT_EQ(g.cell(4, r), QString::number(r * 2));
    }
    ASSERT_EQ(t.f.dialogs.boxes.size(), 2u);
    EXPECT_EQ(t.f.dialogs.boxes[1].caption, NoticeCaption);
    EXPECT_EQ(t.f.dialogs.boxes[1].text, Loaded);
}

TEST_P(ArticlesCsvRoundTrip, NamesWithControlCharactersMoveNoRowAndLoadBackAsSaved) {
    CsvFixture t(GetParam() ? FixedRegional::comma() : FixedRegional::point());
    auto& g = t.f.w.sgArticles;
    const QChar nul(0);
    struct NameCase {
        QString inGrid;
        QString loaded;  // what the file keeps of it
    };
    // Characters below the blank are dropped, and a NUL cuts off the name together with what
    // follows it, so a leading NUL leaves nothing. The 7F is no such character and stays.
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
        // The nine cases fill rows 1 to 9; from row 10 on the name carries its row number, so a
        // shift further down would show.
        g.setCell(1, r, r <= count ? cases[r - 1].inGrid : QStringLiteral("N%1").arg(r));
    }
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFSave.click();
    // A line break that got into the file from a name would count here: "Dnevna\r\nkarta" alone
    // would make 3001.
    EXPECT_EQ(readFile(t.path("a.csv")).count("\r\n"), 3000);

    // A second form does the loading, so nothing the first grid held can pass for loaded data. The
    // file still lies in the first fixture's directory.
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
    // The control characters were lost in the first save, so the second has nothing more to drop.
    // Columns 4 and 5 aren't loaded, but they agree because neither form changed their starting
    // values.
    fresh.f.w.btnAFSave.click();
    EXPECT_EQ(readFile(t.path("b.csv")), readFile(t.path("a.csv")));
}

TEST(ArticlesCsvLoad, ANulEndsTheFieldAndNothingBehindItIsSent) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    // The literal is split after \0 on purpose: written together, \0 and the 5 would be read as
    // the single octal character \05.
    const char file[] =
        "1;\"AB\0CD\";1\0"
        "5;\"\xC6\"\r\n2;\"\tX\x01Y\x1F\";2,5;\"\xC0\"\r\n";
    // The length is given because the text holds NULs; the minus one leaves out the terminator the
    // compiler adds.
    t.load(QByteArray(file, sizeof file - 1));
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("AB"));
    // The price field holds 1, a NUL and 5. The NUL ends that field only: the tax field behind the
    // next separator is still read.
    EXPECT_EQ(g.cell(2, 1), QStringLiteral("1"));
    EXPECT_EQ(g.cell(3, 1), TaxLetters()[5]);
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("XY"));
    EXPECT_EQ(g.cell(2, 2), QStringLiteral("2,5"));
    const auto payload = articleWritePayload(g, 1, QLatin1Char(','));
    ASSERT_TRUE(payload);
    // The name fills 32 bytes from offset 2 of the payload, padded with zeros. Had the CD survived
    // in the cell, it would show up here among the padding.
    EXPECT_EQ(payload->mid(2, 32), QByteArray("AB") + QByteArray(30, '\0'));
}

// Each round-trip test runs once per regional setting, and the suffix comma or point in its name
// tells which run failed.
INSTANTIATE_TEST_SUITE_P(Locales, ArticlesCsvRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "comma" : "point"; });

TEST(ArticlesCsvLoad, TenLinesChangeColumnsZeroToThreeOfTheRowsTheyName) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    // Columns 4 and 5 get values other than the 77 in the file, so a load that wrote them would be
    // noticed.
    for (int r = 1; r <= 111; ++r) {
        g.setCell(4, r, QStringLiteral("9"));
        g.setCell(5, r, QStringLiteral("8,5"));
    }
    g.setCell(1, 1, QStringLiteral("Prva"));
    // The selection starts away from row 1, so the jump to row 1 after the load can be seen.
    g.select(3, 20);
    QByteArray file;
    for (int i = 1; i <= 10; ++i) {
        // For i = 1 the line is 101;"N1";1,5;"Ж";77;77. The numbers start at 101, so a load that
        // went by line position would fill rows 1 to 10 instead.
        file += QByteArray::number(100 + i) + ";\"N" + QByteArray::number(i) + "\";" +
                QByteArray::number(i) + ",5;\"\xC6\";77;77\r\n";
    }
    t.load(file);
    for (int r = 101; r <= 110; ++r) {
        EXPECT_EQ(g.cell(0, r), QString::number(r));
        EXPECT_EQ(g.cell(1, r), QStringLiteral("N%1").arg(r - 100));
        EXPECT_EQ(g.cell(2, r), QStringLiteral("%1,5").arg(r - 100));
        EXPECT_EQ(g.cell(3, r), TaxLetters()[5]);
        EXPECT_EQ(g.cell(4, r), QStringLiteral("9"));
        EXPECT_EQ(g.cell(5, r), QStringLiteral("8,5"));
    }
    // The rows no line names keep what they held, the first ten among them.
    for (const int r : {2, 10, 11, 100, 111}) {
        EXPECT_EQ(g.cell(0, r), QString::number(r));
        EXPECT_EQ(g.cell(1, r), QString());
        EXPECT_EQ(g.cell(2, r), QStringLiteral("0,00"));
        EXPECT_EQ(g.cell(3, r), TaxLetters()[0]);
    }
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("Prva"));
    // A finished load selects row 1 and fills the edit fields from it, even though no line of this
    // file named that row.
    EXPECT_EQ(g.selectedRow(), 1);
    EXPECT_EQ(g.selectedCol(), 1);
    EXPECT_EQ(t.f.w.edtArticleName.text(), QStringLiteral("Prva"));
    EXPECT_EQ(t.f.w.edtAPrice.text(), QStringLiteral("0,00"));
    EXPECT_EQ(t.f.w.cbATG.index(), 0);
    ASSERT_EQ(t.f.dialogs.boxes.size(), 1u);
    EXPECT_EQ(t.f.dialogs.boxes[0].text, Loaded);
}

// Rows 1 to 3000 filled with texts of their own, so that any row a load changes shows.
void markRows(Grid& g) {
    // Column 0 isn't written here; markedRow expects the row number the grid already holds there.
    for (int r = 1; r <= 3000; ++r) {
        g.setCell(1, r, QStringLiteral("staro %1").arg(r));
        g.setCell(2, r, QStringLiteral("%1,25").arg(r));
        g.setCell(3, r, TaxLetters()[size_t(r % 9)]);
        g.setCell(4, r, QStringLiteral("s%1").arg(r));
        g.setCell(5, r, QStringLiteral("a%1").arg(r));
    }
}

// Columns 0 to 5 of a row as markRows leaves it.
QStringList markedRow(int r) {
    // Must be kept in step with markRows. Row 50 reads 50, staro 50, 50,25, letter 5 (50 % 9),
    // s50, a50.
    return {QString::number(r),
            QStringLiteral("staro %1").arg(r),
            QStringLiteral("%1,25").arg(r),
            TaxLetters()[size_t(r % 9)],
            QStringLiteral("s%1").arg(r),
            QStringLiteral("a%1").arg(r)};
}

QStringList rowOf(const Grid& g, int r) {
    QStringList cells;
    for (int c = 0; c <= 5; ++c) {
        cells << g.cell(c, r);
    }
    return cells;
}

// A file of `count` lines numbered 1 to count, as the window saves them.
QByteArray numberedLines(int count) {
    QByteArray file;
    for (int n = 1; n <= count; ++n) {
        file += QByteArray::number(n) + ";\"L" + QByteArray::number(n) + "\";1,00;\"\xC0\";0;0\r\n";
    }
    return file;
}

// The window's own file: every row of a grid holding its own texts, saved by the save button.
QByteArray windowsOwnFile() {
    // The bytes come straight from articlesCsvBytes with a semicolon as separator, so no dialog
    // and no file on disk takes part.
    FormFixture source;
    auto& g = source.w.sgArticles;
    for (int r = 1; r <= 3000; ++r) {
        g.setCell(1, r, QStringLiteral("Artikal \"%1\";").arg(r));
        g.setCell(2, r, QStringLiteral("%1,5").arg(r));
        // Row 1 gets letter 7 where markRows puts letter 1. Rows divisible by three get the same
        // letter from both, row 3 for instance letter 3, so there the name and the price have to
        // show the change.
        g.setCell(3, r, TaxLetters()[size_t((r * 7) % 9)]);
        g.setCell(4, r, QStringLiteral("%1").arg(r * 3));
    }
    return articlesCsvBytes(g, QLatin1Char(';'));
}

TEST(ArticlesCsvLoad, EachLineGoesToTheRowItsNumberNames) {
    // Letters 0, 3 and 5. A digit in the tax field is an index into the letters, so a line ending
    // in 3 is expected to give Dj and one ending in 0 to give A.
    const QString A = TaxLetters()[0], Dj = TaxLetters()[3], Zh = TaxLetters()[5];
    struct Case {
        const char* what;
        QByteArray file;
        // The rows the file names, columns 0 to 3; every other row keeps what it held.
        std::map<int, QStringList> rows;
    };
    std::map<int, QStringList> everyRow;
    for (int r = 1; r <= 3000; ++r) {
        everyRow[r] = {QString::number(r), QStringLiteral("Artikal \"%1\";").arg(r),
                       QStringLiteral("%1,5").arg(r), TaxLetters()[size_t((r * 7) % 9)]};
    }
    // A number may have blanks, leading zeros, quotes or a plus around it, and the lines may come
    // in any order. An empty tax field empties the cell, as in row 57. An empty file changes no
    // row and still counts as loaded.
    const Case cases[] = {
        {"the window's own file", windowsOwnFile(), everyRow},
        {"articles 100 and 101 only",
         "100;\"Sto\";1,5;\"\xC6\";7;7\r\n101;\"Sto jedan\";2;3\r\n",
         {{100, {"100", "Sto", "1,5", Zh}}, {101, {"101", "Sto jedan", "2", Dj}}}},
        {"numbers out of order",
         "3000;\"Z\";9;0\r\n1;\"A\";1;\"\xC6\"\r\n57;\"M\";5,75;\"\"\r\n2;\"B\";2;3",
         {{3000, {"3000", "Z", "9", A}},
          {1, {"1", "A", "1", Zh}},
          {57, {"57", "M", "5,75", ""}},
          {2, {"2", "B", "2", Dj}}}},
        {"numbers with blanks, zeros, quotes or a plus",
         " 7 ;\"razmak\";1;0\r\n0012;\"nule\";1;0\r\n\"9\";\"navodnici\";1;0\r\n+5;\"plus\";1;0",
         {{7, {"7", "razmak", "1", A}},
          {12, {"12", "nule", "1", A}},
          {9, {"9", "navodnici", "1", A}},
          {5, {"5", "plus", "1", A}}}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        markRows(g);
        t.load(c.file);
        ASSERT_TRUE(t.f.dialogs.errors.empty()) << t.f.dialogs.errors[0].toStdString();
        ASSERT_EQ(t.f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(t.f.dialogs.boxes[0].text, Loaded);
        for (int r = 1; r <= 3000; ++r) {
            const auto named = c.rows.find(r);
            QStringList expected = markedRow(r);
            if (named != c.rows.end()) {
                // Columns 4 and 5 stay as marked even when the line has fields for them: the line
                // of article 100 ends in 7;7, yet the row is expected to end in s100 and a100.
                expected = named->second + expected.mid(4);
            }
            ASSERT_EQ(rowOf(g, r), expected) << "row " << r;
        }
    }
}

TEST(ArticlesCsvLoad, ALineThatNamesNoFreeArticleRefusesTheWholeFile) {
    struct Case {
        QByteArray file;
        QString error;
    };
    // Two valid lines in front of the bad one: a load that wrote rows as it read them would have
    // changed rows 1 and 2 before it found the error.
    const QByteArray good = "1;\"A\";1;0\r\n2;\"B\";2;1\r\n";
    // The message names the first line that fails, and for a repeated number also the line that
    // had it first. Numbers are compared by value, so 005 repeats 5. Empty lines count too and are
    // refused for having no number, as is a heading line for having no whole number.
    const Case cases[] = {
        {good + "12;\"C\";1;0\r\n5;\"D\";1;0\r\n12;\"E\";1;0\r\n",
         "Red 5 fajla: broj artikla 12 se ponavlja (red 3)."},
        {"5;\"A\";1;0\r\n005;\"B\";1;0\r\n", "Red 2 fajla: broj artikla 5 se ponavlja (red 1)."},
        {good + "0;\"C\";1;0\r\n", "Red 3 fajla: broj artikla 0 nije od 1 do 3000."},
        {good + "3001;\"C\";1;0\r\n", "Red 3 fajla: broj artikla 3001 nije od 1 do 3000."},
        {"-4;\"C\";1;0\r\n", "Red 1 fajla: broj artikla -4 nije od 1 do 3000."},
        {"99999999999;\"C\";1;0", "Red 1 fajla: broj artikla 99999999999 nije od 1 do 3000."},
        {good + ";\"bez broja\";1;0\r\n", "Red 3 fajla: nema broja artikla."},
        {good + "\"\";\"bez broja\";1;0\r\n", "Red 3 fajla: nema broja artikla."},
        {"1;\"A\";1;0\r\n\r\n3;\"C\";1;0\r\n", "Red 2 fajla: nema broja artikla."},
        {good + "   ;\"x\"\r\n", "Red 3 fajla: nema broja artikla."},
        {good + "1.5;\"C\";1;0\r\n", "Red 3 fajla: broj artikla \"1.5\" nije ceo broj."},
        {good + "12a;\"C\";1;0\r\n", "Red 3 fajla: broj artikla \"12a\" nije ceo broj."},
        {"Broj;Naziv;Cena;Stopa\r\n" + good, "Red 1 fajla: broj artikla \"Broj\" nije ceo broj."},
        // Past the 3000th line every number is taken or outside the articles.
        {numberedLines(3005), "Red 3001 fajla: broj artikla 3001 nije od 1 do 3000."},
        {numberedLines(3000) + "1;\"L1\";1,00;0\r\n",
         "Red 3001 fajla: broj artikla 1 se ponavlja (red 1)."},
        // A tax field that begins with a digit but is no number refuses the file as well.
        {good + "3;\"C\";3;3a\r\n", "Red 3 fajla: poreska oznaka '3a' nije ispravan ceo broj."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        markRows(g);
        // Row 50 is picked so that a load that went on to show row 1 would betray itself both in
        // the selection and in the edit field.
        g.userSelect(2, 50);
        t.load(c.file);
        ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
        EXPECT_EQ(t.f.dialogs.errors[0], c.error + QStringLiteral(" Nista nije ucitano."));
        EXPECT_TRUE(t.f.dialogs.boxes.empty());
        for (int r = 1; r <= 3000; ++r) {
            ASSERT_EQ(rowOf(g, r), markedRow(r)) << "row " << r;
        }
        // The load stopped before showing row 1.
        EXPECT_EQ(g.selectedRow(), 50);
        EXPECT_EQ(t.f.w.edtArticleName.text(), QStringLiteral("staro 50"));
    }
}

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
    // A missing field empties its cell instead of keeping the old value; an untouched row would
    // still show its first tax letter here.
    EXPECT_EQ(g.cell(3, 1), QString());
    EXPECT_EQ(g.cell(1, 2), cp("a\"b;12,5;\"\xC6\";3;4"));
    // The lone quote drew the rest of the line into the name, so nothing was left for the price
    // and the tax letter.
    EXPECT_EQ(g.cell(2, 2), QString());
    EXPECT_EQ(g.cell(3, 2), QString());
    EXPECT_EQ(g.cell(1, 3), QStringLiteral("x\"y"));
    EXPECT_EQ(g.cell(3, 3), QString());
    EXPECT_EQ(g.cell(3, 4), TaxLetters()[3]);
    // A whole number past the last letter only empties the cell, whereas a field such as 3a
    // refuses the file.
    EXPECT_EQ(g.cell(3, 5), QString());
    EXPECT_EQ(g.cell(3, 6), QStringLiteral("X"));
    EXPECT_EQ(g.cell(3, 7), TaxLetters()[8]);
    EXPECT_EQ(g.cell(0, 8), QStringLiteral("8"));
    EXPECT_TRUE(t.f.dialogs.errors.empty());
}

TEST(ArticlesCsvLoad, CancelledOrFailedLoad) {
    {
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        g.setCell(1, 1, QStringLiteral("Prva"));
        g.select(4, 9);
        t.f.w.btnAFLoad.click();  // no answer: cancelled
        EXPECT_EQ(t.f.dialogs.lastDefaultName, QStringLiteral("artikli.CSV"));
        EXPECT_TRUE(t.f.dialogs.boxes.empty());
        // Cancelling moves the selection to row 1 all the same; a file that is refused leaves it
        // where it was.
        EXPECT_EQ(g.selectedRow(), 1);
        EXPECT_EQ(g.selectedCol(), 1);
        EXPECT_EQ(t.f.w.edtArticleName.text(), QStringLiteral("Prva"));
    }
    CsvFixture t;
    t.f.dialogs.openAnswers.push_back(t.path("missing.csv"));
    t.f.w.btnAFLoad.click();
    EXPECT_EQ(t.f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
}

TEST(ArticlesCsvLoad, OnlyARegularFileIsOpened) {
    CsvFixture t;
    auto& g = t.f.w.sgArticles;
    const QString fifo = t.path("fifo.csv");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The kind of file has to be settled before such an open, or the test would hang.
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
    // Set once for all the cases: since none of these loads gets as far as showing row 1, the
    // selection must still be on row 40 after the last.
    g.select(2, 40);
    for (const Case& c : cases) {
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

TEST(ArticlesCsvLoad, ALineLongerThanAnyArticleLineStopsTheLoadWithoutReadingOn) {
    const QByteArray good("1;\"A\";1;0\r\n2;\"B\";2;1\r\n");
    struct Case {
        QByteArray third;
        bool refused;
    };
    // Around the name the line has 8 characters, 3;" before it and ";3;2 behind it. A name of 504
    // therefore makes exactly the 512 allowed, and one of 505 makes 513 and is refused.
    const Case cases[] = {
        {"3;\"" + QByteArray(ArticlesCsvMaxLineLength - 8, 'c') + "\";3;2\r\n", false},
        {"3;\"" + QByteArray(ArticlesCsvMaxLineLength - 7, 'c') + "\";3;2\r\n", true},
        {QByteArray(3 * 1024 * 1024, 'x'), true},  // a file without line end
    };
    for (const Case& c : cases) {
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        t.load(good + c.third);
        if (!c.refused) {
            EXPECT_EQ(g.cell(1, 2), QStringLiteral("B"));
            EXPECT_EQ(g.cell(1, 3).size(), ArticlesCsvMaxLineLength - 8);
            EXPECT_TRUE(t.f.dialogs.errors.empty());
            continue;
        }
        ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
        EXPECT_EQ(t.f.dialogs.errors[0],
                  QStringLiteral("Red 3 fajla ima vise od 512 znakova, a red sa artiklom je mnogo "
                                 "kraci. Nista nije ucitano."));
        EXPECT_TRUE(t.f.dialogs.boxes.empty());
        // No row changes, not even those of the lines before it.
        for (const int r : {1, 2, 3}) {
            EXPECT_EQ(g.cell(0, r), QString::number(r));
            EXPECT_EQ(g.cell(1, r), QString());
        }

        // The read stops right behind the bound.
        QFile file(t.path("in.csv"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The load is called directly here, because the position the reader stopped at can be seen
        // only on a file object the test holds itself.
        EXPECT_THROW(loadArticlesCsv(file, g, QLatin1Char(';')), PlatformError);
        // The two good lines take 22 bytes, so the position may be at most 22 + 512 + 1 = 535,
        // even in the file of three megabytes.
        EXPECT_LE(file.pos(), good.size() + ArticlesCsvMaxLineLength + 1);
    }
}

// The load reads the file a few lines at a time: a line end split between two reads (the CR of
// a line of the longest length in one, its LF in the next) is one line end all the same.
TEST(ArticlesCsvLoad, ALineEndSplitBetweenReadsIsOneLineEnd) {
    const QByteArray longest = "1;\"" + QByteArray(ArticlesCsvMaxLineLength - 8, 'c') + "\";3;2";
    ASSERT_EQ(longest.size(), ArticlesCsvMaxLineLength);
    for (const char* end : {"\r\n", "\r", "\n"}) {
        CsvFixture t;
        auto& g = t.f.w.sgArticles;
        // The second line is the longest one with its number changed to 2, so two line ends in a
        // row follow a line of full length.
        t.load(longest + end + "2" + longest.mid(1) + end + "3;\"C\";3;0" + end + "4;\"D\";4;0");
        // A CR LF taken for two line ends would leave an empty line, which the load refuses for
        // having no article number.
        EXPECT_TRUE(t.f.dialogs.errors.empty()) << end;
        EXPECT_EQ(g.cell(1, 2).size(), ArticlesCsvMaxLineLength - 8) << end;
        EXPECT_EQ(g.cell(1, 3), QStringLiteral("C")) << end;
        EXPECT_EQ(g.cell(1, 4), QStringLiteral("D")) << end;
        EXPECT_EQ(g.cell(2, 5), QStringLiteral("0,00")) << end << ": no empty line in between";
    }
}

TEST(ArticlesCsvSave, ARowTheLoadWouldRefuseIsNotSaved) {
    CsvFixture t;
    // Saving doubles each quote, so these 512 quotes alone would take 1024 characters in the file.
    t.f.w.sgArticles.setCell(1, 7, QString(ArticlesCsvMaxLineLength, u'"'));
    t.f.dialogs.saveAnswers.push_back(t.path("a.csv"));
    t.f.w.btnAFSave.click();
    ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
    EXPECT_EQ(t.f.dialogs.errors[0],
              QStringLiteral("Artikal 7 ne moze da se upise u fajl: njegov red bi imao vise od "
                             "512 znakova, a toliki red ne moze da se ucita."));
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
    EXPECT_FALSE(QFile::exists(t.path("a.csv")));
}

// Limits the size of files this process may write, so that a save fails part-way.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit goes down: by default SIGXFSZ ends the process, while
    // ignored it lets the write fail with EFBIG. Only the soft limit is lowered, so the destructor
    // can raise it again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit is lifted before the old signal handling returns, so no write can meet the limit
    // with the default action in force. Both settings hold for the whole process, so keep the
    // object's scope short.
    ~FileSizeLimit() {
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
        // Even an untouched row takes at least 19 bytes, which makes over 57000 for the file, so
        // the write breaks off early. The block ends right after the click, before the checks run.
        FileSizeLimit limit(4096);  // the 3000 lines need far more
        t.f.w.btnAFSave.click();
    }
    ASSERT_EQ(t.f.dialogs.errors.size(), 1u);
    // The cause the system gave, not an unknown error found at the end.
    EXPECT_EQ(t.f.dialogs.errors[0],
              QStringLiteral("%1: %2").arg(t.path("a.csv"), qt_error_string(EFBIG)));
    EXPECT_TRUE(t.f.dialogs.boxes.empty());
    EXPECT_EQ(readFile(t.path("a.csv")), old);
    // The old file is the only one left, so the broken save hasn't left a partly written file
    // beside it.
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files), QStringList{"a.csv"});

    // Anything but a regular file is left as it is.
    const QString fifo = t.path("fifo.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    t.f.dialogs.saveAnswers.push_back(fifo);
    t.f.w.btnAFSave.click();
    ASSERT_EQ(t.f.dialogs.errors.size(), 2u);
    EXPECT_EQ(t.f.dialogs.errors[1], fifo + QStringLiteral(": to je cev (FIFO), a ne obican fajl"));
    // Would be true if the save had put a regular file in the place of the pipe.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    // Takes the count back to one, so the next failed save must bring it to two again.
    t.f.dialogs.errors.pop_back();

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
