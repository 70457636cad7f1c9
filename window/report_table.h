#pragma once

#include <QString>
#include <array>
#include <vector>

namespace tarvik {

// The data table behind the printed article list: one row per named article.
struct ArticleReportRow {
    QString number;
    QString name;
    QString price;
    QString taxLetter;
};

struct ArticleReportTable {
    QString title;
    std::array<QString, 4> headers;
    std::vector<ArticleReportRow> rows;
};

}  // namespace tarvik
