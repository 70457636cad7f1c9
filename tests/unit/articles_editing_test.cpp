/*
 * Drives the form's article grid and its correction fields through simulated typing, clicks and
 * choices, then checks cells, fields and dialogs. Typed text reaches a cell through the tax
 * column's filter, a clicked row is copied into the name, price and tax fields, and BtnACor takes
 * those fields back to the grid after checking the price. Showing a row overwrites the fields, so
 * a test selects its row first and edits the fields afterwards. A refused price ends in
 * dialogs.boxes, or in dialogs.errors when it has the decimal mark but is malformed. Grid calls
 * take the column first, then the row.
 */
#include "records/article_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "link/cp1251.h"
#include "link/encodings.h"
#include "link/messages.h"
#include "records/articles_transfer.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

// The byte array is built up to the first zero byte, so the literal must not contain one.
QString cp(const char* bytes) {
    return fromCp1251(QByteArray(bytes));
}

TEST(ArticlesEditing, TaxColumnKeepsOneLetterOrNothing) {
    const QString A = TaxLetters()[0], Dj = TaxLetters()[3], Zh = TaxLetters()[5],
                  J = TaxLetters()[7], K = TaxLetters()[8];
    // The first character alone decides the result. A digit is an index into the letters, so "35"
    // gives letter 3 and "9" is past the last index, 8. Lower-case Cyrillic becomes the capital,
    // and Latin "A" is refused although it looks like the Cyrillic one.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("3"), Dj},
        {QStringLiteral("0"), A},
        {QStringLiteral("8"), K},
        {QStringLiteral("9"), QString()},
        {cp("\xE6"), Zh},         // ж
        {cp("\xE0"), A},          // а
        {cp("\xEA"), K},          // к
        {cp("\xBC"), J},          // ј
        {cp("\x90"), Dj},         // ђ
        {cp("\xE1"), QString()},  // б is no tax letter
        {Zh, Zh},
        {QStringLiteral("Q"), QString()},
        {QStringLiteral("A"), QString()},  // Latin A
        {QString(), QString()},
        {Zh + QStringLiteral("x"), Zh},
        {QStringLiteral("x") + Zh, QString()},
        {QStringLiteral("35"), Dj},
    };
    // The cases share one cell, so "9" right after "8" also proves that refused input empties the
    // cell instead of leaving the earlier letter.
    FormFixture f;
    for (const auto& [typed, cell] : cases) {
        f.w.sgArticles.userEdit(3, 12, typed);
        EXPECT_EQ(f.w.sgArticles.cell(3, 12), cell) << typed.toStdString();
    }
    // Typing Ж and then x leaves Ж.
    f.w.sgArticles.userEdit(3, 5, Zh);
    // userEdit takes the whole new cell text, so typing one more character is the old content plus
    // that character.
    f.w.sgArticles.userEdit(3, 5, f.w.sgArticles.cell(3, 5) + QStringLiteral("x"));
    EXPECT_EQ(f.w.sgArticles.cell(3, 5), Zh);
    // Other columns are stored as typed.
    f.w.sgArticles.userEdit(2, 5, QStringLiteral("abc"));
    EXPECT_EQ(f.w.sgArticles.cell(2, 5), QStringLiteral("abc"));
}

TEST(ArticlesEditing, NameColumnHasThe32CharacterMask) {
    FormFixture f;
    auto& g = f.w.sgArticles;
    EXPECT_EQ(g.columnMaxLength(1), 32);
    // Column 3 reports 0 as well: its one-letter rule comes from the edit handling, not from a
    // length limit.
    for (const int col : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(g.columnMaxLength(col), 0) << col;
    }
}

TEST(ArticlesEditing, ClickingARowShowsItInTheEditorFields) {
    // A cell without a tax letter puts the box on index 2, so the box then shows a letter the row
    // does not have.
    const std::pair<QString, int> cases[] = {
        {TaxLetters()[8], 8}, {TaxLetters()[0], 0}, {QString(), 2}, {QStringLiteral("Q"), 2}};
    for (const auto& [tax, index] : cases) {
        // A new form per case keeps the box from passing on the index left by the case before.
        FormFixture f;
        auto& g = f.w.sgArticles;
        g.setCell(1, 40, QStringLiteral("Mesecna"));
        g.setCell(2, 40, QStringLiteral("120,5"));
        // setCell stores the text without the filter that userEdit applies, which is how "Q" can
        // get into the tax column.
        g.setCell(3, 40, tax);
        g.userSelect(2, 40);
        EXPECT_EQ(f.w.edtArticleName.text(), QStringLiteral("Mesecna"));
        EXPECT_EQ(f.w.edtAPrice.text(), QStringLiteral("120,5"));
        EXPECT_EQ(f.w.cbATG.index(), index) << tax.toStdString();
        EXPECT_EQ(f.w.cbATG.text(), TaxLetters()[size_t(index)]);
    }
}

struct CorrectionCase {
    const char* locale;
    const char* typed;
    std::optional<const char*> stored;  // nothing: refused
};

class ArticlesCorrectionTest : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(ArticlesCorrectionTest, CorrectionButtonCopiesTheFieldsOrRefusesThePrice) {
    const CorrectionCase& c = GetParam();
    // A locale other than "comma" selects the decimal point, so a misspelt name would not be
    // noticed.
    FormFixture f(QByteArray(c.locale) == "comma" ? FixedRegional::comma()
                                                  : FixedRegional::point());
    auto& g = f.w.sgArticles;
    g.userSelect(1, 7);
    const QString before[3] = {g.cell(1, 7), g.cell(2, 7), g.cell(3, 7)};
    f.w.edtArticleName.userEdit(QStringLiteral("Dnevna karta"));
    f.w.edtAPrice.userEdit(QString::fromUtf8(c.typed));
    f.w.cbATG.userChoose(TaxLetters()[5], 5);
    f.w.BtnACor.click();
    if (c.stored) {
        EXPECT_TRUE(f.dialogs.boxes.empty());
        EXPECT_EQ(g.cell(1, 7), QStringLiteral("Dnevna karta"));
        EXPECT_EQ(g.cell(2, 7), QString::fromUtf8(*c.stored));
        EXPECT_EQ(g.cell(3, 7), TaxLetters()[5]);
    } else {
        // ASSERT, because the next lines index boxes[0].
        ASSERT_EQ(f.dialogs.boxes.size(), 1u);
        EXPECT_EQ(f.dialogs.boxes[0].caption, ErrorCaption);
        EXPECT_EQ(f.dialogs.boxes[0].text, QStringLiteral("Greska u podacima"));
        // The correction is all or nothing: the name and letter were valid, yet a refused price
        // keeps them out too.
        EXPECT_EQ(g.cell(1, 7), before[0]);
        EXPECT_EQ(g.cell(2, 7), before[1]);
        EXPECT_EQ(g.cell(3, 7), before[2]);
    }
    EXPECT_TRUE(f.dialogs.errors.empty());
    // Rows 6 and 8 are compared with each other, so this relies on both starting with the same
    // price.
    EXPECT_EQ(g.cell(2, 8), g.cell(2, 6));  // neighbours untouched
}

// An accepted price is stored in its shortest form: ",5" becomes "0,5" and "12,50" becomes "12,5".
// A third decimal, a minus sign and empty text are refused. The locales differ: with the comma,
// "12.5" is taken and stored as "12,5", while with the point "12,5" is refused. The index in the
// test name keeps names unique, since the locale repeats.
INSTANTIATE_TEST_SUITE_P(
    Locales, ArticlesCorrectionTest,
    ::testing::Values(
        CorrectionCase{"comma", ",5", "0,5"}, CorrectionCase{"comma", "12,50", "12,5"},
        CorrectionCase{"comma", "12.5", "12,5"}, CorrectionCase{"comma", "12", "12"},
        CorrectionCase{"comma", "0,00", "0"}, CorrectionCase{"comma", "12,345", std::nullopt},
        CorrectionCase{"comma", "-1", std::nullopt}, CorrectionCase{"comma", "-0,5", std::nullopt},
        CorrectionCase{"comma", "abc", std::nullopt},
        CorrectionCase{"comma", "12.5x", std::nullopt}, CorrectionCase{"comma", "", std::nullopt},
        CorrectionCase{"comma", "12.5 ", std::nullopt},
        CorrectionCase{"comma", " 12", std::nullopt}, CorrectionCase{"comma", "12,5 ", "12,5"},
        CorrectionCase{"point", ".5", "0.5"}, CorrectionCase{"point", "12.50", "12.5"},
        CorrectionCase{"point", "12,5", std::nullopt},
        CorrectionCase{"point", "12.345", std::nullopt},
        CorrectionCase{"point", "-1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.locale) + std::to_string(info.index); });

// "Ispravka" copies the fields into the row they were taken from, also when another row became
// current since without being shown (the end of an article write selects row 1); that row
// becomes current again. A row shown since, by a click, a read's end or a load, takes them.
TEST(ArticlesEditing, CorrectionGoesToTheRowTheFieldsShow) {
    struct Case {
        const char* what;
        std::function<void(FormFixture&)> after;  // what happens after row 5 was clicked
        int changed;
    };
    const Case cases[] = {
        {"the current row moves without showing it",
         [](FormFixture& f) { f.w.sgArticles.select(1, 1); }, 5},
        {"nothing happens", [](FormFixture&) {}, 5},
        {"another row is clicked", [](FormFixture& f) { f.w.sgArticles.userSelect(2, 9); }, 9},
        {"row 1 is shown",
         [](FormFixture& f) {
             f.w.sgArticles.select(1, 1);
             ShowArticleRow(f.w, 1);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormFixture f;
        auto& g = f.w.sgArticles;
        for (const int r : {1, 5, 9}) {
            g.setCell(1, r, QStringLiteral("Red %1").arg(r));
            g.setCell(2, r, QStringLiteral("%1,5").arg(r));
            // Rows 1, 5 and 9 get letters 1, 5 and 0, so a letter copied to the wrong row would
            // show.
            g.setCell(3, r, TaxLetters()[size_t(r % 9)]);
        }
        g.userSelect(2, 5);
        c.after(f);
        const QStringList shown{f.w.edtArticleName.text(), f.w.edtAPrice.text()};
        // Taken after the case's action and before the correction, so a difference found later
        // comes from the button.
        const QStringList before[] = {{g.cell(1, 1), g.cell(2, 1), g.cell(3, 1)},
                                      {g.cell(1, 5), g.cell(2, 5), g.cell(3, 5)},
                                      {g.cell(1, 9), g.cell(2, 9), g.cell(3, 9)}};
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Red %1").arg(c.changed),
                                      QStringLiteral("%1,5").arg(c.changed)}));
        // Only the name is edited; price and letter still pass through the fields and must return
        // unchanged, as "5,5" does for row 5.
        f.w.edtArticleName.userEdit(QStringLiteral("Ispravljeno"));
        f.w.BtnACor.click();
        EXPECT_TRUE(f.dialogs.boxes.empty());
        const int rows[] = {1, 5, 9};
        for (size_t i = 0; i < std::size(rows); ++i) {
            const int r = rows[i];
            const QStringList now{g.cell(1, r), g.cell(2, r), g.cell(3, r)};
            if (r == c.changed) {
                EXPECT_EQ(now,
                          (QStringList{QStringLiteral("Ispravljeno"), before[i][1], before[i][2]}))
                    << "row " << r;
            } else {
                EXPECT_EQ(now, before[i]) << "row " << r;
            }
        }
        EXPECT_EQ(g.selectedRow(), c.changed);
    }
}

TEST(ArticlesEditing, CorrectionPriceWithTheMarkThatIsNoNumberIsReported) {
    FormFixture f;
    auto& g = f.w.sgArticles;
    const QString before = g.cell(2, 1);
    f.w.edtArticleName.userEdit(QStringLiteral("X"));
    // The doubled comma is what sends this price to the error report; "abc", which has no mark,
    // gets the message box.
    f.w.edtAPrice.userEdit(QStringLiteral("1,,2"));
    f.w.BtnACor.click();
    EXPECT_EQ(f.dialogs.errors.size(), 1u);
    EXPECT_TRUE(f.dialogs.boxes.empty());
    // The name "X" was valid but must not arrive without its price.
    EXPECT_EQ(g.cell(1, 1), QString());
    EXPECT_EQ(g.cell(2, 1), before);
}

}  // namespace
}  // namespace tarvik::testing
