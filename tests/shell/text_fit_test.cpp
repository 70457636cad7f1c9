#include <gtest/gtest.h>

#include <QFontInfo>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionHeader>

#include "app/application_setup.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "platform/qt_regional.h"
#include "tests/support/form_fixture.h"

namespace tarvik {
namespace {

using testing::FormFixture;

// Pixels a text is wider than what the grid leaves for it (0 when it fits), measured with the
// font and the style the grid really paints with.
int headerOverflow(const shell::GridView& view, int col) {
    const QHeaderView& header = *view.horizontalHeader();
    QStyleOptionHeader section;
    section.initFrom(&header);
    section.rect = QRect(0, 0, header.sectionSize(col), header.height());
    const int room =
        header.style()->subElementRect(QStyle::SE_HeaderLabel, &section, &header).width();
    const QString text = view.model()->headerData(col, Qt::Horizontal).toString();
    return std::max(0, header.fontMetrics().horizontalAdvance(text) - room);
}

int cellOverflow(const shell::GridView& view, int col, const QString& text) {
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int gridLine = view.showGrid() ? 1 : 0;
    const int room = view.columnWidth(col) - gridLine - 2 * margin;
    return std::max(0, view.fontMetrics().horizontalAdvance(text) - room);
}

class TextFitTest : public ::testing::Test {
  protected:
    TextFitTest() : fx(FormFixture::LeaveStartUp{}), window(fx.form) { window.show(); }

    FormFixture fx;
    MainWindow window;
};

TEST_F(TextFitTest, GridsUseTheMetricCompatibleFontWhereArialIsMissing) {
    for (auto* view : window.findChildren<shell::GridView*>()) {
        const QString family = QFontInfo(view->font()).family();
        EXPECT_TRUE(family == QLatin1String(MetricCompatibleSans) || family == "Arial")
            << view->objectName().toStdString() << ": " << family.toStdString();
    }
    const QString windowFamily = QFontInfo(window.font()).family();
    EXPECT_TRUE(windowFamily == QLatin1String(MetricCompatibleSans) ||
                windowFamily == "MS Sans Serif")
        << windowFamily.toStdString();
}

TEST_F(TextFitTest, EveryHeaderAndEveryStartUpCellFitsItsColumn) {
    for (auto* view : window.findChildren<shell::GridView*>()) {
        const Grid& grid = view->grid();
        for (int col = 0; col < grid.cols(); ++col) {
            EXPECT_EQ(headerOverflow(*view, col), 0)
                << grid.name().toStdString() << " header " << grid.cell(col, 0).toStdString();
            for (int row = 1; row < grid.rows(); ++row) {
                const int over = cellOverflow(*view, col, grid.cell(col, row));
                if (over > 0) {
                    ADD_FAILURE() << grid.name().toStdString() << " cell (" << col << ", " << row
                                  << ") " << grid.cell(col, row).toStdString() << " by " << over;
                    break;
                }
            }
        }
    }
}

TEST_F(TextFitTest, ReadOutDatesAndTimesFitTheirColumnsInTheUsersLocale) {
    const QtRegional regional(QLocale::system());
    QStringList dates;
    for (int month = 1; month <= 12; ++month) {
        dates << regional.shortDate(QDate(2026, month, 28));
    }
    const QStringList times = {regional.longTime(QTime(23, 59, 58)),
                               regional.longTime(QTime(20, 0, 0)),
                               regional.longTime(QTime(11, 11, 11))};
    for (Grid* grid : {&fx.w.sgDnevni, &fx.w.sgKarte}) {
        auto* view = qobject_cast<shell::GridView*>(window.control(grid->name()));
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < dates.size(); ++i) {
            grid->setCell(1, i + 1, dates[i]);
        }
        for (int i = 0; i < times.size(); ++i) {
            grid->setCell(2, i + 1, times[i]);
        }
        for (const QString& date : dates) {
            EXPECT_EQ(cellOverflow(*view, 1, date), 0)
                << grid->name().toStdString() << " " << date.toStdString();
        }
        for (const QString& time : times) {
            EXPECT_EQ(cellOverflow(*view, 2, time), 0)
                << grid->name().toStdString() << " " << time.toStdString();
        }
        EXPECT_GE(view->columnWidth(1), grid->colWidths()[1]) << "a column never narrows";
    }
}

}  // namespace
}  // namespace tarvik
