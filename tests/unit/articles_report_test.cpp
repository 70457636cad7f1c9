/*
 * Checks that a click on BitStampa turns the article grid into a preview table. Cells are
 * addressed as column, then row: a test fills them, clicks, and compares the tables the fixture's
 * dialogs have collected. A row enters the report by having a name, and its texts are cut to the
 * report's column widths.
 */
#include "files/article_report_table.h"

#include <gtest/gtest.h>

#include "link/encodings.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

TEST(ArticlesReport, PrintButtonPreviewsTheNamedRowsCutToTheirWidths) {
    FormFixture f;  // neither the device nor service mode is needed
    auto& g = f.w.sgArticles;
    // A cut keeps the left end and does not round: 40 letters become 36, the ten characters
    // "1234567,89" become the nine of "1234567,8", "XY" becomes "X" and the number "123456"
    // becomes "1234".
    g.setCell(1, 2, QString(40, QLatin1Char('n')));
    g.setCell(2, 2, QStringLiteral("1234567,89"));
    // A single space already counts as a name, so row 5 has to be printed.
    g.setCell(1, 5, QStringLiteral(" "));
    g.setCell(3, 5, QStringLiteral("XY"));
    g.setCell(0, 7, QStringLiteral("123456"));
    g.setCell(1, 7, QStringLiteral("Karta"));
    g.setCell(2, 7, QStringLiteral("12,5"));
    g.setCell(3, 7, TaxLetters()[5]);
    g.setCell(2, 9, QStringLiteral("99,00"));  // a price without a name is not printed

    f.w.BitStampa.click();
    // The second click must give an equal table of three rows; rows kept from the first click
    // would make six.
    f.w.BitStampa.click();
    ASSERT_EQ(f.dialogs.previews.size(), 2u);
    for (const ArticleReportTable& t : f.dialogs.previews) {
        EXPECT_EQ(t.title, QStringLiteral("Artikli"));
        EXPECT_EQ(t.headers[0], QStringLiteral("Sifra"));
        EXPECT_EQ(t.headers[1], QStringLiteral("Naziv"));
        EXPECT_EQ(t.headers[2], QStringLiteral("Cena"));
        EXPECT_EQ(t.headers[3], QStringLiteral("Stopa"));
        ASSERT_EQ(t.rows.size(), 3u);
        EXPECT_EQ(t.rows[0].number, QStringLiteral("2"));
        EXPECT_EQ(t.rows[0].name, QString(36, QLatin1Char('n')));
        EXPECT_EQ(t.rows[0].price, QStringLiteral("1234567,8"));
        EXPECT_EQ(t.rows[0].taxLetter, TaxLetters()[0]);
        EXPECT_EQ(t.rows[1].number, QStringLiteral("5"));
        EXPECT_EQ(t.rows[1].name, QStringLiteral(" "));
        EXPECT_EQ(t.rows[1].taxLetter, QStringLiteral("X"));
        EXPECT_EQ(t.rows[2].number, QStringLiteral("1234"));
        EXPECT_EQ(t.rows[2].name, QStringLiteral("Karta"));
        EXPECT_EQ(t.rows[2].price, QStringLiteral("12,5"));
        EXPECT_EQ(t.rows[2].taxLetter, TaxLetters()[5]);
    }
    EXPECT_EQ(g.cell(1, 2), QString(40, QLatin1Char('n')));  // the grid is left as it was
}

TEST(ArticlesReport, GridWithoutNamesGivesAnEmptyReport) {
    FormFixture f;
    f.w.BitStampa.click();
    ASSERT_EQ(f.dialogs.previews.size(), 1u);
    EXPECT_TRUE(f.dialogs.previews[0].rows.empty());
    EXPECT_EQ(f.dialogs.previews[0].title, QStringLiteral("Artikli"));
}

}  // namespace
}  // namespace tarvik::testing
