/*
 * Checks the state of the form right after start-up: grids, captions, pickers and which controls
 * can be used. The grid test runs once per regional setting, because prices and the tax header
 * carry the decimal mark. Each test builds its own FormFixture, whose widgets are already filled
 * when the constructor returns, so no state passes between tests. The last test activates the form
 * again and checks that typed text and an open port survive.
 */
#include <gtest/gtest.h>
#include <set>

#include "link/encodings.h"
#include "tests/support/form_fixture.h"

namespace tarvik::testing {
namespace {

struct LocaleCase {
    const char* name;
    FixedRegional regional;
    const char* zeroPrice;
    const char* taxHeader;
};

class StartupTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(StartupTest, GridsAndHeadersFollowTheLocale) {
    FormFixture f(GetParam().regional);
    const auto& w = f.w;
    const QString A = TaxLetters()[0];
    // Cells are addressed as column, then row, with the headers in row 0. The first two rows, a
    // middle one and row 3000 stand for the rest.
    for (int r : {1, 2, 1500, 3000}) {
        EXPECT_EQ(w.sgArticles.cell(0, r), QString::number(r));
        EXPECT_EQ(w.sgArticles.cell(1, r), QString());
        EXPECT_EQ(w.sgArticles.cell(2, r), QLatin1String(GetParam().zeroPrice));
        EXPECT_EQ(w.sgArticles.cell(3, r), A);
        EXPECT_EQ(w.sgArticles.cell(4, r), QStringLiteral("0"));
        EXPECT_EQ(w.sgArticles.cell(5, r), QStringLiteral("0"));
    }
    EXPECT_EQ(w.sgTaxGroups.cell(1, 0), QLatin1String(GetParam().taxHeader));
    EXPECT_EQ(w.edtAPrice.text(), QLatin1String(GetParam().zeroPrice));
    EXPECT_EQ(w.edtArticleName.text(), QString());
    for (int r = 1; r <= 9; ++r) {
        EXPECT_EQ(w.sgTaxGroups.cell(0, r), TaxLetters()[size_t(r - 1)]);
    }
    EXPECT_EQ(w.cbATG.items().size(), 9);
    EXPECT_EQ(w.cbATG.index(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, StartupTest,
    ::testing::Values(LocaleCase{"comma", FixedRegional::comma(), "0,00", "%(0,0-99,99)"},
                      LocaleCase{"point", FixedRegional::point(), "0.00", "%(0.0-99.99)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, CaptionsHeadersAndButtons) {
    FormFixture f;
    auto& w = f.w;
    EXPECT_EQ(w.Form1.caption(), QStringLiteral("Tarvik TICKET Setup program - v1.5"));
    EXPECT_EQ(w.BtnCom.caption(), QStringLiteral("Otvori port"));
    EXPECT_EQ(w.BtnServiceMode.caption(), QStringLiteral("Ulaz u servisni rezim"));
    EXPECT_EQ(w.TabCompany.caption(), QStringLiteral(" Podaci o firmi"));
    EXPECT_EQ(w.GBLogo.caption(), QStringLiteral(" LOGO (256x128 ): "));
    EXPECT_EQ(w.btnORead.caption(), QStringLiteral("Citanje iz kase"));
    EXPECT_EQ(w.BtnAWrite.caption(), QStringLiteral("Upis u kasu"));
    EXPECT_EQ(w.BtnClearOp.caption(), QStringLiteral("Upis u fajl"));
    EXPECT_EQ(w.btnAFLoad.caption(), QStringLiteral("Citanje iz fajla"));
    EXPECT_EQ(w.BtnOtkaz.caption(), QStringLiteral("Prekini"));
    // Hidden but enabled: the same button is in the usable set below, so the two states must be
    // kept apart.
    EXPECT_FALSE(w.BtnOtkaz.visible());
    EXPECT_EQ(w.page.current(), 0);
    EXPECT_EQ(w.names.cell(2, 0), QStringLiteral("Centar:DA(1)/NE(0)"));
    EXPECT_EQ(w.names.cell(0, 20), QStringLiteral("20"));
    EXPECT_EQ(w.sgKarte.cell(8, 0), QStringLiteral("Popust(%)"));
    EXPECT_EQ(w.sgDnevni.cell(5, 0), QStringLiteral("Uk.iznos"));
    EXPECT_EQ(w.sgArticles.cell(1, 0), QStringLiteral("Naziv artikla"));
    EXPECT_EQ(w.dtpSetDate.date(), QDate(2026, 12, 21));
    EXPECT_EQ(w.dtpTGTime.time(), QTime(18, 45, 30));

    // Only these action controls can be used at start.
    const std::set<QString> usable{QStringLiteral("BtnCom"),    QStringLiteral("BtnClose"),
                                   QStringLiteral("BtnACor"),   QStringLiteral("btnAFSave"),
                                   QStringLiteral("btnAFLoad"), QStringLiteral("BitStampa"),
                                   QStringLiteral("BtnOtkaz")};
    for (Button* b : w.buttons()) {
        // This works in both directions: a listed button that is off fails, and so does an
        // unlisted one that is on. A new button that starts enabled must be added to the set.
        EXPECT_EQ(b->enabled(), usable.count(b->name()) == 1) << b->name().toStdString();
    }
    EXPECT_TRUE(w.chbLogo.enabled());
    EXPECT_TRUE(w.CBComPort.enabled());
}

TEST(Startup, RunsOnceOnly) {
    FormFixture f;
    // A second start-up that refilled the grid would reset this cell to empty, and one that reset
    // the port state would bring back the caption "Otvori port".
    f.w.sgArticles.setCell(1, 5, QStringLiteral("Karta"));
    f.w.BtnCom.click();
    f.form.FormActivate();
    EXPECT_EQ(f.w.sgArticles.cell(1, 5), QStringLiteral("Karta"));
    EXPECT_EQ(f.w.BtnCom.caption(), QStringLiteral("Zatvori port"));
}

}  // namespace
}  // namespace tarvik::testing
