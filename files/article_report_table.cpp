/*
 * Builds the article report from the grid's current cells, anew at each click of the print button,
 * and hands it to the print preview.
 */
#include "files/article_report_table.h"

#include "records/articles_transfer.h"

namespace tarvik {

ArticleReportTable buildArticleReportTable(const Grid& sgArticles) {
    ArticleReportTable table;
    table.title = QStringLiteral("Artikli");
    table.headers = {QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("Cena"),
                     QStringLiteral("Stopa")};
    // Counting starts at 1, so grid row 0 stays out of the report.
    for (int r = 1; r <= ArticleCount; ++r) {
        const QString& name = sgArticles.cell(1, r);
        // A row counts as an article by its name alone; a price without a name is left out.
        if (name.isEmpty()) {
            continue;
        }
        table.rows.push_back({sgArticles.cell(0, r).left(ReportNumberWidth),
                              name.left(ReportNameWidth),
                              sgArticles.cell(2, r).left(ReportPriceWidth),
                              sgArticles.cell(3, r).left(ReportTaxWidth)});
    }
    return table;
}

ArticlePrintout::ArticlePrintout(RecordContext& context) : c_(context) {
    // The handler captures this object's address, so the object must stay alive and in place while
    // the button can be clicked.
    c_.w.BitStampa.onClick = [this] { BitStampaClick(); };
}

void ArticlePrintout::BitStampaClick() {
    c_.dialogs.previewReport(buildArticleReportTable(c_.w.sgArticles));
}

}  // namespace tarvik
