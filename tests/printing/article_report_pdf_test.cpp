/*
 * Checks the printed article report from the outside: a grid becomes a report table, the table is
 * rendered to a real PDF, and the text is read back and compared. Reading back needs the
 * `pdftotext` and `pdfinfo` programs on the path. The program has its own `main`, because the
 * printing code needs a Qt application object before a test runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "files/article_report_table.h"
#include "link/encodings.h"
#include "printing/article_report_preview.h"
#include "window/grid.h"

namespace tarvik {
namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // A program that cannot be started also ends here, as the wait then returns false. The failure
    // does not stop the test, so callers go on with an empty string.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct RenderedReport {
    QStringList pages;  // the text of each page, in its layout
    QString info;       // pdfinfo's description of the document
};

// Renders the report to a PDF file and reads its text back.
RenderedReport renderToPdf(const ArticleReportTable& table) {
    // The directory and the PDF are deleted on return, so only the extracted strings leave this
    // function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("artikli.pdf"));
    {
        // The inner block destroys the printer before the file is read, so the PDF is finished and
        // closed by then.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        renderArticleReport(table, printer);
    }
    RenderedReport report;
    QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // `pdftotext` ends each page with a form feed, so two pages split into three pieces and the
    // blank last one is dropped. If the program failed, the empty text leaves no pages, and the
    // page count assertion stops the test.
    report.pages = text.split(QLatin1Char('\f'));
    if (!report.pages.isEmpty() && report.pages.last().trimmed().isEmpty()) {
        report.pages.removeLast();
    }
    report.info = run(QStringLiteral("pdfinfo"), {path});
    return report;
}

// The article grid as the start-up steps leave it, but with a price in every row.
void fillGrid(Grid& grid) {
    // Column 1, the name, stays empty: these rows have a number, price and tax letter, and must
    // still be left out of the report.
    for (int r = 1; r <= 3000; ++r) {
        grid.setCell(0, r, QString::number(r));
        grid.setCell(2, r, QStringLiteral("99,99"));
        grid.setCell(3, r, TaxLetters()[0]);
    }
}

struct ArticleGrid : Grid {
    ArticleGrid()
        : Grid(QStringLiteral("sgArticles"), 6, 3001, {40, 172, 77, 33, 72, 98}, true, true) {
        fillGrid(*this);
    }
};

QStringList nonBlankLines(const QString& page) {
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        // The layout mode reproduces vertical gaps as blank lines, which would upset the line
        // counts.
        if (!line.trimmed().isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

TEST(ArticleReportPdf, NamedRowsCutAndInOrderWithTheHeaderOnEveryPage) {
    ArticleGrid grid;
    const QString tail = QStringLiteral("abcdefghijklmnopqrstuvwxyzAB");  // names of 40 chars
    std::vector<QString> printedNames;
    for (int r = 20; r <= 3000; r += 20) {  // 150 named rows
        // Twelve characters before the tail of 28 make 40. Cutting to 36 drops "yzAB", so a
        // printed name ends in "x".
        const QString name = QStringLiteral("Stavka-%1-").arg(r, 4, 10, QLatin1Char('0')) + tail;
        grid.setCell(1, r, name);
        grid.setCell(2, r, QStringLiteral("1234567,891"));
        grid.setCell(3, r, TaxLetters()[5]);
        printedNames.push_back(name.left(36));
    }
    // Six digits in the first named row, to show the cut of the number column.
    grid.setCell(0, 20, QStringLiteral("123456"));

    const RenderedReport report = renderToPdf(buildArticleReportTable(grid));
    // The size of a US Letter page in points.
    EXPECT_TRUE(report.info.contains(QRegularExpression(QStringLiteral("612 x 792 pts"))))
        << report.info.toStdString();
    EXPECT_TRUE(report.info.contains(QRegularExpression(QStringLiteral("Title:\\s+Artikli"))))
        << report.info.toStdString();
    // The first page holds the title and 55 lines, the next ones 57 each.
    ASSERT_EQ(report.pages.size(), 3);
    // Together the 150 named rows.
    const int detailLines[] = {55, 57, 38};

    QString all;
    for (int p = 0; p < report.pages.size(); ++p) {
        const QString& page = report.pages[p];
        for (const char* header : {"Sifra", "Naziv", "Cena", "Stopa"}) {
            EXPECT_EQ(page.count(QLatin1String(header)), 1) << "page " << p << " " << header;
        }
        EXPECT_EQ(page.count(QStringLiteral("Artikli")), p == 0 ? 1 : 0) << "page " << p;
        const QStringList lines = nonBlankLines(page);
        // The column header adds one line to each page and the title one more to the first, giving
        // 57, 58 and 39.
        const int expectedLines = detailLines[p] + 1 + (p == 0 ? 1 : 0);
        EXPECT_EQ(lines.size(), expectedLines) << "page " << p;
        // The column header stands above the page's first detail line.
        const qsizetype header = page.indexOf(QStringLiteral("Sifra"));
        const qsizetype firstDetail = page.indexOf(QStringLiteral("Stavka-"));
        EXPECT_TRUE(header >= 0 && header < firstDetail) << "page " << p;
        all += page;
    }

    qsizetype last = -1;
    for (const QString& name : printedNames) {
        const qsizetype at = all.indexOf(name);
        // Each name must be found after the one before it. A missing name gives -1, which is never
        // greater than `last`, so this checks both presence and order.
        ASSERT_GT(at, last) << name.toStdString();
        last = at;
    }
    EXPECT_FALSE(all.contains(QStringLiteral("xyz")));  // the 37th and later characters
    // The price of eleven characters is cut to nine, without rounding; the next check makes sure
    // that no tenth character follows.
    EXPECT_EQ(all.count(QStringLiteral("1234567,8")), 150);
    EXPECT_FALSE(all.contains(QStringLiteral("1234567,89")));
    EXPECT_FALSE(all.contains(QStringLiteral("99,99")));  // rows without a name
    EXPECT_EQ(all.count(TaxLetters()[5]), 150);
    // This letter stands only in the rows without a name, so finding it would mean that such a row
    // was printed.
    EXPECT_FALSE(all.contains(TaxLetters()[0]));
    // The number column is cut to four characters.
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*1234\\s+Stavka-0020"))));
    EXPECT_FALSE(all.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*12345"))));
}

TEST(ArticleReportPdf, EmptyTablePrintsTitleAndColumnHeaderOnly) {
    // All 3000 rows have prices but no names, so the table built from them has no lines.
    const ArticleGrid grid;
    const RenderedReport report = renderToPdf(buildArticleReportTable(grid));
    ASSERT_EQ(report.pages.size(), 1);
    const QStringList lines = nonBlankLines(report.pages[0]);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("Artikli"));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Sifra Naziv Cena Stopa"));
}

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
    // Set before the application object is made, because its constructor loads the platform
    // plugin. A platform already chosen in the environment is kept; otherwise the tests run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
