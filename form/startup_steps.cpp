/*
 * Brings the window to its starting state on the first activation, inside the error barrier of
 * run. Pending flags, the engine and service mode are reset first, then captions, date and time
 * fields, tables and selections are filled, and last the device and service buttons are disabled.
 * In the tables row 0 holds the headers and data starts at row 1, so fills and clears begin at 1.
 * Texts with decimals use the separator from the regional settings.
 */
#include <QStringList>

#include "form/main_form.h"
#include "link/encodings.h"

namespace tarvik {

namespace {

// Controls not named here keep the caption they have. Buttons that share a caption are set through
// a list of addresses, so a new one of the same kind only needs adding to its list.
void setCaptions(MainWindowState& w) {
    w.Form1.setCaption(QStringLiteral("Tarvik TICKET Setup program - v1.5"));
    w.BtnClose.setCaption(QStringLiteral("Izlaz"));
    w.BtnCom.setCaption(QStringLiteral("Otvori port"));
    w.BtnServiceMode.setCaption(QStringLiteral("Ulaz u servisni rezim"));
    w.TabCompany.setCaption(QStringLiteral(" Podaci o firmi"));
    w.tabTaxGroups.setCaption(QStringLiteral("Poreske stope,artikli,kondukteri"));
    w.tabOperators.setCaption(QStringLiteral("Podaci"));
    w.GBLogo.setCaption(QStringLiteral(" LOGO (256x128 ): "));
    w.GBCompany.setCaption(QStringLiteral(" Podaci o firmi"));
    w.GBTimeDate.setCaption(QStringLiteral(" Datum i vreme"));
    w.GBTaxGroups.setCaption(QStringLiteral("Poreske stope"));
    w.gbArticles.setCaption(QStringLiteral("Artikli"));
    w.gbOperators.setCaption(QStringLiteral(" Kondukteri: "));
    for (Button* b :
         {&w.btnCompanyRead, &w.BtnLogoRead, &w.BtnReadDateTime, &w.btnARead, &w.btnTGRead,
          &w.btnORead, &w.BtnBlockGet, &w.BtnTicketGet, &w.BtnGetCurent, &w.BtnReadOp}) {
        b->setCaption(QStringLiteral("Citanje iz kase"));
    }
    for (Button* b : {&w.btnCompanyWrite, &w.BtnLogoWrite, &w.BtnWriteDateTime, &w.BtnAWrite,
                      &w.btnTGWrite, &w.btnOWrite}) {
        b->setCaption(QStringLiteral("Upis u kasu"));
    }
    for (Button* b : {&w.btnAFSave, &w.BtnClearOp, &w.BtnBFSave, &w.BtnTFSave}) {
        b->setCaption(QStringLiteral("Upis u fajl"));
    }
    w.BtnLogoOpen.setCaption(QStringLiteral("Citanje iz fajla"));
    w.btnAFLoad.setCaption(QStringLiteral("Citanje iz fajla"));
    w.chbLogo.setCaption(QStringLiteral("Stampanje loga?"));
    w.BtnACor.setCaption(QStringLiteral("Ispravka"));
    w.BtnOtkaz.setCaption(QStringLiteral("Prekini"));
}

// The header row at once; columns past the headers given keep theirs.
void setHeader(Grid& grid, const QStringList& headers) {
    // The size check keeps the index inside the list: with six headers, column 6 gets its own text
    // back instead of reading headers[6].
    grid.fillRows(0, 0,
                  [&](int c, int) { return c < headers.size() ? headers[c] : grid.cell(c, 0); });
}

}  // namespace

void MainForm::startupSteps() {
    const QChar dec = platform.regional.decimalSeparator();
    const auto& letters = TaxLetters();

    logo.LogoFlagSent = false;
    currentState.StateTotalsPending = false;
    w.page.setCurrent(0);
    engine.resetForStartup();
    serviceMode.resetForStartup();
    setCaptions(w);

    // The clock is read once for all four fields; separate readings around midnight could pair the
    // old date with the new time.
    const QDateTime now = platform.now();
    w.dtpSetDate.setDate(now.date());
    w.dtpTaxGroups.setDate(now.date());
    w.dtpSetTime.setTime(now.time());
    w.dtpTGTime.setTime(now.time());

    // Every row at once, announced once.
    const QString zeroPrice = QStringLiteral("0") + dec + QStringLiteral("00");
    const QString zero = QStringLiteral("0");
    // With a comma as separator, row 7 becomes 7, an empty name, 0,00, the first tax letter, 0 and
    // 0.
    w.sgArticles.fillRows(1, w.sgArticles.rows() - 1, [&](int c, int r) {
        switch (c) {
            case 0:
                return QString::number(r);
            case 2:
                return zeroPrice;
            case 3:
                return letters[0];
            case 4:
            case 5:
                return zero;
            default:
                return QString();
        }
    });
    w.sgArticles.select(1, 1);
    // Copied after the fill, so the edit lines start with what row 1 now holds: an empty name and
    // the zero price.
    w.edtArticleName.setText(w.sgArticles.cell(1, 1));
    w.edtAPrice.setText(w.sgArticles.cell(2, 1));

    // The items go in before the index, which needs an entry to point at.
    w.cbATG.setItems(QStringList(letters.begin(), letters.end()));
    w.cbATG.setIndex(0);
    w.cbATG.setText(letters[0]);
    w.sgTaxGroups.select(1, 1);

    setHeader(w.sgArticles,
              {QStringLiteral("Broj"), QStringLiteral("Naziv artikla"), QStringLiteral("Cena"),
               QStringLiteral("Stopa"), QStringLiteral("Prodato"), QStringLiteral("Iznos")});
    // Only the row number is filled in; the other columns become empty.
    w.names.fillRows(1, w.names.rows() - 1,
                     [](int c, int r) { return c == 0 ? QString::number(r) : QString(); });
    setHeader(w.names,
              {QStringLiteral("Rbr"), QStringLiteral("Naziv"), QStringLiteral("Centar:DA(1)/NE(0)"),
               QStringLiteral("Normal(0)/Bold(1)"), QStringLiteral("Header(0)/Footer(1)"),
               QStringLiteral("Stampa:DA(1)/NE(0)")});
    // Clearing starts at row 1 and leaves the header row to setHeader.
    w.sgDnevni.clearRows(1, w.sgDnevni.rows() - 1);
    setHeader(w.sgDnevni, {QStringLiteral("Broj"), QStringLiteral("Datum"), QStringLiteral("Vreme"),
                           QStringLiteral("Br.karata"), QStringLiteral("Uk.br.karata"),
                           QStringLiteral("Uk.iznos")});
    w.sgKarte.clearRows(1, w.sgKarte.rows() - 1);
    setHeader(w.sgKarte, {QStringLiteral("Broj"), QStringLiteral("Datum"), QStringLiteral("Vreme"),
                          QStringLiteral("Br.DI"), QStringLiteral("Artikal"),
                          QStringLiteral("Rbr.karte"), QStringLiteral("Uk.br.karata"),
                          QStringLiteral("Kondukter"), QStringLiteral("Popust(%)")});
    w.sgTaxGroups.setCell(0, 0, QStringLiteral("Stopa"));
    // Gives %(0,0-99,99) with a comma and %(0.0-99.99) with a point, so the hint shows the
    // separator in use.
    w.sgTaxGroups.setCell(
        1, 0, QStringLiteral("%(0") + dec + QStringLiteral("0-99") + dec + QStringLiteral("99)"));
    // Row r shows letter r - 1, so rows 1 to 9 use up the nine letters exactly; a tenth row would
    // read past the array. The rate column is not touched here.
    for (int r = 1; r <= 9; ++r) {
        w.sgTaxGroups.setCell(0, r, letters[static_cast<size_t>(r - 1)]);
    }

    // BtnCom is left out of this list on purpose of order: the port is opened first, then service
    // mode is entered, and the record buttons are of use after that.
    for (Button* b :
         {&w.btnCompanyRead, &w.btnCompanyWrite, &w.BtnLogoRead,     &w.BtnLogoWrite,
          &w.BtnLogoOpen,    &w.BtnServiceMode,  &w.BtnReadDateTime, &w.BtnWriteDateTime,
          &w.btnARead,       &w.BtnAWrite,       &w.btnTGRead,       &w.btnTGWrite,
          &w.btnORead,       &w.btnOWrite,       &w.BtnBlockGet,     &w.BtnTicketGet,
          &w.BtnGetCurent,   &w.BtnReadOp,       &w.BtnClearOp,      &w.BtnBFSave,
          &w.BtnTFSave}) {
        b->setEnabled(false);
    }
}

}  // namespace tarvik
