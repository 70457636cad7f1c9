/*
 * Draws the article list on Letter pages and shows it in a print preview. Placement is worked out
 * in millimetres from the top left of the printable area and turned into printer dots only when a
 * text is drawn. A running height y moves down band by band, and a row that would reach into the
 * footer band starts a new page. The preview calls the same drawing routine each time it needs the
 * pages, so that routine sets the page up from the start.
 */
#include "printing/article_report_preview.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace tarvik {

namespace {

// The page: Letter, portrait, 10 mm on every side.
constexpr double MarginMm = 10.0;

// Band heights.
constexpr double TitleBandMm = 9.3;
constexpr double HeaderBandMm = 8.5;
constexpr double DetailBandMm = 4.2;
constexpr double FooterBandMm = 10.6;

// Positions from the left margin.
constexpr double TitleLeftMm = 86.8;
constexpr double HeaderTopMm = 1.1;
// Read by header index in renderArticleReport, so a table may have at most four headers.
constexpr double HeaderLeftMm[4] = {4.5, 19.3, 146.1, 157.7};
constexpr double NumberRightMm = 13.0;
constexpr double NameLeftMm = 19.1;
constexpr double PriceRightMm = 154.8;
constexpr double TaxCentreMm = 162.3;

// A band that ends within this much of the footer still fits (rounding of the millimetres).
constexpr double FitToleranceMm = 0.01;

QFont reportFont(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

enum class Align { Left, Right, Centre };

// Draws texts that size themselves to their content, positioned in millimetres from the top left
// of the printable area.
class BandPainter {
  public:
    BandPainter(QPainter& painter, double dotsPerMm) : painter_(painter), dotsPerMm_(dotsPerMm) {}

    void text(const QString& text, const QFont& font, double xMm, double topMm, Align align) {
        painter_.setFont(font);
        // Measured against the printer, not the screen, so that widths come out in the same dots
        // as x.
        const QFontMetricsF metrics(font, painter_.device());
        const double width = metrics.horizontalAdvance(text);
        double x = xMm * dotsPerMm_;
        if (align == Align::Right) {
            x -= width;
        } else if (align == Align::Centre) {
            x -= width / 2;
        }
        // drawText takes the baseline; adding the ascent makes topMm the top of the text.
        painter_.drawText(QPointF(x, topMm * dotsPerMm_ + metrics.ascent()), text);
    }

  private:
    QPainter& painter_;
    double dotsPerMm_;
};

QPageLayout articleReportLayout() {
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

}  // namespace

void renderArticleReport(const ArticleReportTable& table, QPrinter& printer) {
    printer.setFullPage(false);
    // Set on every call, so a page setup chosen in the preview dialog is replaced before the
    // positions are worked out.
    printer.setPageLayout(articleReportLayout());
    printer.setDocName(table.title);

    QPainter painter;
    if (!painter.begin(&printer)) {
        return;
    }
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);

    // Dots per inch over 25.4 mm per inch: 600 dpi gives about 23.6 dots per mm.
    const double dotsPerMm = printer.resolution() / 25.4;
    const double bodyMm = printer.pageLayout().paintRect(QPageLayout::Millimeter).height();
    // Details end where the page footer band begins.
    const double detailsEndMm = bodyMm - FooterBandMm;

    BandPainter band(painter, dotsPerMm);
    const QFont titleFont = reportFont(18, true);
    const QFont headerFont = reportFont(10, true);
    const QFont detailFont = reportFont(10, false);

    const auto columnHeader = [&](double topMm) {
        for (size_t i = 0; i < table.headers.size(); ++i) {
            band.text(table.headers[i], headerFont, HeaderLeftMm[i], topMm + HeaderTopMm,
                      Align::Left);
        }
    };

    double y = 0;
    band.text(table.title, titleFont, TitleLeftMm, y, Align::Left);
    y += TitleBandMm;
    columnHeader(y);
    y += HeaderBandMm;

    for (const ArticleReportRow& row : table.rows) {
        // Letter is 279.4 mm high, which leaves 259.4 inside the margins and 248.8 above the
        // footer. The first page starts its rows at 9.3 + 8.5 = 17.8, so 55 rows of 4.2 end
        // exactly at 248.8, and the tolerance keeps the 55th on the page. Later pages start their
        // rows at 8.5 and hold 57.
        if (y + DetailBandMm > detailsEndMm + FitToleranceMm) {
            // The page footer is empty; the next page starts with the column header.
            printer.newPage();
            y = 0;
            columnHeader(y);
            y += HeaderBandMm;
        }
        band.text(row.number, detailFont, NumberRightMm, y, Align::Right);
        band.text(row.name, detailFont, NameLeftMm, y, Align::Left);
        band.text(row.price, detailFont, PriceRightMm, y, Align::Right);
        band.text(row.taxLetter, detailFont, TaxCentreMm, y, Align::Centre);
        y += DetailBandMm;
    }
    painter.end();
}

void showArticleReportPreview(const ArticleReportTable& table, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(articleReportLayout());
    printer.setDocName(table.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Izvestaj Artikli"));
    // The table can be captured by reference because exec returns only once the dialog is closed,
    // while the caller's table still exists.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&table](QPrinter* p) { renderArticleReport(table, *p); });
    dialog.exec();
}

}  // namespace tarvik
