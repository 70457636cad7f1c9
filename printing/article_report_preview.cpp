#include "printing/article_report_preview.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace tarvik {

void renderArticleReport(const ArticleReportTable& table, QPrinter& printer) {
    QPainter painter(&printer);
    painter.drawText(QPointF(50, 50), table.title);
}

void showArticleReportPreview(const ArticleReportTable& table, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&table](QPrinter* p) { renderArticleReport(table, *p); });
    dialog.exec();
}

}  // namespace tarvik
