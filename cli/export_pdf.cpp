/*
 * Draws the export as a PDF with one landscape page per printer: a header, three cards of totals,
 * a bar chart of the amounts by day and a footer. printerPages() first spreads the database's sums
 * over one slot for each day of the period, and PageWriter then draws from those slots. header()
 * has to come first for each page, since it adds the page that the other methods draw on.
 * Coordinates are in points and y grows upwards, so later sections of a page have smaller values.
 */
#include "cli/export_pdf.h"

#include <algorithm>
#include <cmath>

#include "files/pdf_document.h"
#include "link/encodings.h"

namespace tarvik::cli {

namespace {

using Font = PdfDocument::Font;
using Align = PdfDocument::Align;

// A4 landscape, in points.
constexpr double PageWidth = 841.89;
constexpr double PageHeight = 595.28;
constexpr double Margin = 40;

constexpr PdfColour Ink{33, 37, 41};
constexpr PdfColour Grey{108, 117, 125};
constexpr PdfColour Rule{222, 226, 230};
constexpr PdfColour Card{241, 243, 245};
constexpr PdfColour Bar{31, 119, 180};
constexpr PdfColour Missing{253, 236, 206};

// The chart's frame: the axis at `bottom`, the highest tick at `top`.
constexpr double ChartTop = 385;
constexpr double ChartBottom = 100;
constexpr double LabelSize = 8;

// One printer's page: its reports and their amounts on each day of the period, from the
// first day on, and their sums (with the undated reports when they are counted).
struct PrinterPage {
    // Points into the ExportData given to exportPdf(), which has to outlive the page.
    const ExportPrinter* printer = nullptr;
    // Same length as `amounts`. It tells a day without a report from a day whose reports sum to
    // zero, which the amounts alone cannot.
    std::vector<int64_t> dayReports;
    std::vector<int64_t> amounts;
    ReportSums sums;
};

// The step between the chart's ticks: 1, 2 or 5 times a power of ten hundredths, so that about
// five steps reach the highest amount.
int64_t tickStep(int64_t highest) {
    // At least 1, because amounts under 5 hundredths divide to 0 and a step of 0 would keep the
    // chart's tick loops from ending.
    const int64_t wanted = std::max<int64_t>(highest / 5, 1);
    int64_t power = 1;
    while (power * 10 <= wanted) {
        power *= 10;
    }
    // For a highest amount of 123456, wanted is 24691 and power 10000; 10000 and 20000 fall short,
    // so the step is 50000.
    for (const int64_t factor : {1, 2, 5}) {
        if (factor * power >= wanted) {
            return factor * power;
        }
    }
    // Reached when wanted is above 5 times the power: a highest amount of 350 wants 70, power is
    // 10, and the step becomes 100.
    return 10 * power;
}

class PageWriter {
  public:
    PageWriter(PdfDocument& pdf, const ExportData& data, const Regional& regional)
        : pdf_(pdf), data_(data), regional_(regional) {}

    void header(const QString& title, const QString& note) {
        pdf_.addPage(PageWidth, PageHeight);
        pdf_.text(Margin, 540, title, {Font::Bold, 22, Ink, Align::Left, false});
        if (!note.isEmpty()) {
            pdf_.text(Margin, 519, note, {Font::Regular, 12, Grey, Align::Left, false});
        }
        pdf_.text(PageWidth - Margin, 540,
                  QStringLiteral("Period: %1 \u2013 %2")
                      .arg(regional_.shortDate(data_.request.from),
                           regional_.shortDate(data_.request.to)),
                  {Font::Regular, 12, Ink, Align::Right, false});
        // Said on each page because the totals then hold records that the printed period does not
        // cover.
        if (data_.request.undated) {
            pdf_.text(PageWidth - Margin, 519, QStringLiteral("uracunati i zapisi bez datuma"),
                      {Font::Regular, 12, Grey, Align::Right, false});
        }
    }

    void footer(int page, int pages) {
        const PdfDocument::TextStyle style{Font::Regular, 8, Grey, Align::Left, false};
        pdf_.text(Margin, 24, QStringLiteral("tarvik-ticket-cli \u00B7 izvoz iz baze"), style);
        pdf_.text(PageWidth - Margin, 24, QStringLiteral("Strana %1 od %2").arg(page).arg(pages),
                  {Font::Regular, 8, Grey, Align::Right, false});
    }

    // The totals come from page.sums, which includes undated reports when they are counted, so the
    // amount can be more than the chart's bars add up to.
    void cards(const PrinterPage& page) {
        const QString values[] = {
            QString::number(page.sums.reports), QString::number(page.sums.tickets),
            AmountText(static_cast<uint64_t>(page.sums.amount), regional_.decimalSeparator())};
        const QString labels[] = {QStringLiteral("Dnevni izvestaji"),
                                  QStringLiteral("Prodate karte"), QStringLiteral("Ukupan iznos")};
        constexpr double Gap = 16;
        // Three cards and two gaps fill the space between the margins: (841.89 - 80 - 32) / 3 is
        // about 243.3 points.
        const double width = (PageWidth - 2 * Margin - 2 * Gap) / 3;
        for (int i = 0; i < 3; ++i) {
            const double x = Margin + i * (width + Gap);
            pdf_.fillRect(x, 440, width, 56, Card);
            pdf_.text(x + 12, 478, labels[i], {Font::Regular, 10, Grey, Align::Left, false});
            pdf_.text(x + 12, 451, values[i], {Font::Bold, 20, Ink, Align::Left, false});
        }
        undatedLine(page.printer->undatedReports);
    }

    void chart(const PrinterPage& page) {
        const std::vector<int64_t>& amounts = page.amounts;
        pdf_.text(Margin, 402, QStringLiteral("Iznos po danima"),
                  {Font::Bold, 12, Ink, Align::Left, false});
        const PdfDocument::TextStyle legend{Font::Regular, 9, Grey, Align::Right, false};
        const QString missing = QStringLiteral("dan bez dnevnog izvestaja");
        pdf_.text(PageWidth - Margin, 402, missing, legend);
        pdf_.fillRect(
            PageWidth - Margin - PdfDocument::textWidth(missing, legend.font, legend.size) - 16,
            400, 10, 10, Missing);
        // Needs at least one day, which holds because the options refuse a period that ends before
        // it starts.
        const int64_t highest = *std::max_element(amounts.begin(), amounts.end());
        // With nothing sold, five steps of 100 give the empty chart an axis from 0 to 5 and keep
        // yOf() from dividing by zero.
        const int64_t step = highest > 0 ? tickStep(highest) : 100;
        // Rounded up to a whole step so that no bar rises past the last tick: 123456 with a step
        // of 50000 gives 150000.
        const int64_t top = highest > 0 ? (highest + step - 1) / step * step : 5 * step;
        const auto tickText = [&](int64_t value) {
            // Ticks are multiples of the step, so a step of whole units needs no decimals; a step
            // such as 50 hundredths does.
            return step % 100 == 0
                       ? QString::number(value / 100)
                       : AmountText(static_cast<uint64_t>(value), regional_.decimalSeparator());
        };
        // The tick texts are measured before anything is placed, because the widest one decides
        // where the plot begins.
        double labelWidth = 0;
        for (int64_t value = 0; value <= top; value += step) {
            labelWidth = std::max(
                labelWidth, PdfDocument::textWidth(tickText(value), Font::Regular, LabelSize));
        }
        const double left = Margin + labelWidth + 8;
        const double right = PageWidth - Margin;
        // Maps 0 to the chart's bottom and `top` to its top: 75000 out of 150000 lands at 100 +
        // 285 / 2 = 242.5.
        const auto yOf = [&](int64_t value) {
            return ChartBottom +
                   (ChartTop - ChartBottom) * static_cast<double>(value) / static_cast<double>(top);
        };
        const double pitch = (right - left) / static_cast<double>(amounts.size());
        // A day the printer closed no report on stands out from one it sold nothing on; days
        // in a row make one band.
        for (size_t i = 0; i < amounts.size();) {
            size_t end = i;
            while (end < amounts.size() && page.dayReports[end] == 0) {
                ++end;
            }
            if (end > i) {
                pdf_.fillRect(left + static_cast<double>(i) * pitch, ChartBottom,
                              static_cast<double>(end - i) * pitch, ChartTop - ChartBottom,
                              Missing);
            }
            // On a day with reports `end` is still i, so the loop has to move on by one itself;
            // after a band it goes on from the band's end.
            i = std::max(end, i + 1);
        }
        // Drawn after the bands, which would otherwise cover the lines, and before the bars, which
        // are to lie on top.
        for (int64_t value = 0; value <= top; value += step) {
            const double y = yOf(value);
            pdf_.line(left, y, right, y, 0.5, Rule);
            pdf_.text(left - 6, y - LabelSize / 3, tickText(value),
                      {Font::Regular, LabelSize, Grey, Align::Right, false});
        }
        // A bar takes 70% of its day, but at least half a point, so that it does not vanish in a
        // long period.
        const double barWidth = std::max(pitch * 0.7, 0.5);
        for (size_t i = 0; i < amounts.size(); ++i) {
            if (amounts[i] > 0) {
                pdf_.fillRect(left + static_cast<double>(i) * pitch + (pitch - barWidth) / 2,
                              ChartBottom, barWidth, yOf(amounts[i]) - ChartBottom, Bar);
            }
        }
        // The axis comes after the bars so that their lower edges do not cover it.
        pdf_.line(left, ChartBottom, right, ChartBottom, 0.8, Ink);
        dayLabels(left, pitch, amounts.size());
    }

  private:
    // The printer's daily reports without a valid date: their own row when they are counted,
    // else how many are left out.
    void undatedLine(const ReportSums& undated) {
        if (undated.reports == 0) {
            return;
        }
        const PdfDocument::TextStyle style{Font::Regular, 9, Grey, Align::Left, false};
        if (!data_.request.undated) {
            pdf_.text(Margin, 424,
                      QStringLiteral("Dnevni izvestaji bez ispravnog datuma, nisu uracunati: %1")
                          .arg(undated.reports),
                      style);
            return;
        }
        pdf_.text(Margin, 424,
                  QStringLiteral("Bez datuma (uracunato gore): dnevni izvestaji %1, karte %2, "
                                 "iznos %3")
                      .arg(undated.reports)
                      .arg(undated.tickets)
                      .arg(AmountText(static_cast<uint64_t>(undated.amount),
                                      regional_.decimalSeparator())),
                  style);
    }

    // Each day's date under its bar, across where they fit; read upwards, and only every so
    // many days, where they do not.
    void dayLabels(double left, double pitch, size_t days) {
        std::vector<QString> labels;
        double widest = 0;
        for (size_t i = 0; i < days; ++i) {
            labels.push_back(regional_.shortDate(data_.request.from.addDays(qint64(i))));
            widest =
                std::max(widest, PdfDocument::textWidth(labels.back(), Font::Regular, LabelSize));
        }
        // Across only if the widest date leaves 4 points free: a date 42 points wide needs a pitch
        // of at least 46.
        const bool across = widest + 4 <= pitch;
        // A turned label takes its text size plus 3, here 11 points, along the axis. A pitch of 2
        // gives 5.5, rounded up to a label on every sixth day.
        const size_t every = across ? 1 : static_cast<size_t>(std::ceil((LabelSize + 3) / pitch));
        for (size_t i = 0; i < days; i += every) {
            const double x = left + (static_cast<double>(i) + 0.5) * pitch;
            pdf_.line(x, ChartBottom, x, ChartBottom - 3, 0.5, Ink);
            if (across) {
                pdf_.text(x, ChartBottom - 13, labels[i],
                          {Font::Regular, LabelSize, Grey, Align::Centre, false});
            } else {
                // Turned text has its height along x, so a shift of a third of the size centres it
                // on the tick; right alignment makes it end just below the axis.
                pdf_.text(x + LabelSize / 3, ChartBottom - 6, labels[i],
                          {Font::Regular, LabelSize, Grey, Align::Right, true});
            }
        }
    }

    // The writer holds references only, so the document, the data and the settings have to outlive
    // it.
    PdfDocument& pdf_;
    const ExportData& data_;
    const Regional& regional_;
};

std::vector<PrinterPage> printerPages(const ExportData& data) {
    // Both ends of the period count: 1 to 31 January gives 30 + 1 = 31 slots.
    const auto days = static_cast<size_t>(data.request.from.daysTo(data.request.to) + 1);
    std::vector<PrinterPage> pages;
    for (const ExportPrinter& printer : data.printers) {
        // Each printer gets a page even without a report in the period. Its sums start from the
        // undated reports when they are counted, and the days are added on top below.
        pages.push_back({&printer, std::vector<int64_t>(days, 0), std::vector<int64_t>(days, 0),
                         data.request.undated ? printer.undatedReports : ReportSums{}});
    }
    // Relies on the reports being split by printer and day, which the options ask for whenever a
    // PDF is wanted.
    for (const ReportDay& day : data.reportDays) {
        const auto page = std::find_if(pages.begin(), pages.end(), [&](const PrinterPage& p) {
            return p.printer->name == day.printer;
        });
        const qint64 index = data.request.from.daysTo(day.day);
        // A record of a printer not in the list has no page, and a day outside the period would
        // index past the vectors.
        if (page == pages.end() || index < 0 || index >= static_cast<qint64>(days)) {
            continue;
        }
        // Added rather than assigned, so several records for one printer and day would sum up.
        page->dayReports[static_cast<size_t>(index)] += day.sums.reports;
        page->amounts[static_cast<size_t>(index)] += day.sums.amount;
        page->sums.add(day.sums);
    }
    return pages;
}

}  // namespace

QByteArray exportPdf(const ExportData& data, const Regional& regional) {
    PdfDocument pdf(
        QStringLiteral("Pregled %1 - %2")
            .arg(data.request.from.toString(Qt::ISODate), data.request.to.toString(Qt::ISODate)));
    PageWriter writer(pdf, data, regional);
    const std::vector<PrinterPage> pages = printerPages(data);
    // Without printers the document still gets one page that says so, and the loop below adds
    // none.
    if (pages.empty()) {
        writer.header(QStringLiteral("Nema stampaca za izvoz"), {});
        writer.footer(1, 1);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        writer.header(pages[i].printer->name, pages[i].printer->note);
        writer.cards(pages[i]);
        writer.chart(pages[i]);
        // The count of pages is known this early because printerPages() has built them all before
        // the first is drawn.
        writer.footer(static_cast<int>(i + 1), static_cast<int>(pages.size()));
    }
    return pdf.bytes();
}

}  // namespace tarvik::cli
