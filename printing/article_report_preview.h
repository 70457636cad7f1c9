#pragma once

#include "window/report_table.h"

class QPrinter;
class QWidget;

namespace tarvik {

// Lays the article list out on the printer's pages.
void renderArticleReport(const ArticleReportTable& table, QPrinter& printer);
// The modal print preview, from which the user prints or writes a PDF.
void showArticleReportPreview(const ArticleReportTable& table, QWidget* parent);

}  // namespace tarvik
