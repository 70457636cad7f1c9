#pragma once

#include "records/record_context.h"
#include "window/grid.h"
#include "window/report_table.h"

namespace tarvik {

// Widths of the report's four fields, in characters; longer values are cut to them.
inline constexpr int ReportNumberWidth = 4;
inline constexpr int ReportNameWidth = 36;
inline constexpr int ReportPriceWidth = 9;
inline constexpr int ReportTaxWidth = 1;

// The printed article list: number, name, price and tax letter of every named row, in grid order.
ArticleReportTable buildArticleReportTable(const Grid& sgArticles);

// The print button of the article grid: fills the report table and shows its print preview.
class ArticlePrintout {
  public:
    explicit ArticlePrintout(RecordContext& context);

    void BitStampaClick();

  private:
    RecordContext& c_;
};

}  // namespace tarvik
