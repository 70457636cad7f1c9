/*
 * Checks that the window's texts are painted whole at two pixel ratios, and that those too long
 * for their field appear in a tool tip. paintedTexts records what widgets draw and how much of it
 * is cut. For a grid, paintWholeGrid sorts that record by cell and expectPaintedWhole compares it
 * with the Grid's own contents; the caption test covers the rest of the window. A widget's sheet
 * has to be in front before it is measured, which showSheetOf sees to.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <map>

#include "app/application_setup.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "platform/qt_regional.h"
#include "tests/shell/painted_text.h"
#include "tests/support/form_fixture.h"

namespace tarvik {
namespace {

using testing::FormFixture;
using testing::PaintedText;
using testing::paintedTexts;

// Device pixels per logical pixel. Text widths round differently at each, so a text may fit at one
// and be cut at the other.
constexpr qreal Ratios[] = {1.0, 2.0};

// A widget without an object name is given by its class, so the message still points somewhere.
std::string describe(const PaintedText& text, qreal ratio) {
    return QStringLiteral("%1 \"%2\" at %3x: %4 pixels cut")
        .arg(text.widget->objectName().isEmpty()
                 ? QString::fromLatin1(text.widget->metaObject()->className())
                 : text.widget->objectName(),
             text.text)
        .arg(ratio)
        .arg(text.cutPixels)
        .toStdString();
}

// A grid's texts as painted, each with the cell it lies in.
struct GridPaint {
    // (column, row) -> the text painted in that cell (row 0: the header).
    std::map<std::pair<int, int>, QString> grid;
    // Kept apart from `grid` because the frozen column is a view of its own that paints column 0
    // again; in one map addCell would join both copies into a doubled text.
    std::map<std::pair<int, int>, QString> frozen;
    std::vector<PaintedText> cut;
};

void addCell(std::map<std::pair<int, int>, QString>& cells, int col, int row, const QString& text) {
    // The first piece creates an empty entry and later ones are appended, so a caption painted in
    // pieces, "Novi " and then "Sad", reads as "Novi Sad". A text painted twice shows up doubled
    // and fails the comparison.
    QString& cell = cells[{col, row}];
    cell += text;
}

// Brings the sheet that holds the widget to the front (a tab widget keeps its sheets in a
// stack of its own).
void showSheetOf(QWidget& widget) {
    // A sheet's parent is the tab widget's inner stack and its grandparent the tab widget itself,
    // hence the two steps up. The climb goes on to the window, so nested tab widgets would be
    // turned as well.
    for (QWidget* sheet = &widget; sheet->parentWidget(); sheet = sheet->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget())) {
            tabs->setCurrentWidget(sheet);
        }
    }
    // Lets the layout of the newly shown sheet settle before a caller reads sizes.
    QCoreApplication::processEvents();
}

// Paints the grid tall and wide enough to show every row and column at once: the widths, the
// fonts and the style stay the grid's own, so every cell is painted as it is when scrolled to.
GridPaint paintWholeGrid(shell::GridView& view, qreal ratio) {
    showSheetOf(view);
    int width = 2 * view.frameWidth();
    for (int col = 0; col < view.model()->columnCount(); ++col) {
        width += view.columnWidth(col);
    }
    const QSize shown = view.size();
    const Qt::ScrollBarPolicy across = view.horizontalScrollBarPolicy();
    const Qt::ScrollBarPolicy down = view.verticalScrollBarPolicy();
    // A scroll bar would take room from the viewport and cover part of the last row or column.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Takes all rows to be as tall as the first. With a frame of 1, a header of 20 and 13 rows of
    // 18 the height is 2 + 20 + 234 + 1 = 257; the last 1 is a spare pixel.
    view.resize(width + 1, 2 * view.frameWidth() + view.horizontalHeader()->height() +
                               view.model()->rowCount() * view.rowHeight(0) + 1);
    QCoreApplication::processEvents();
    // Null for a grid without a frozen column, which is why both branches for it below test the
    // pointer first.
    const auto* frozen = view.findChild<QTableView*>(view.objectName() + "FirstColumn");
    GridPaint paint;
    for (const PaintedText& text : paintedTexts(view, ratio)) {
        if (text.cutPixels > 0) {
            paint.cut.push_back(text);
        }
        const QPoint at = text.origin.toPoint();
        if (text.widget == view.viewport()) {
            // The model's rows leave out the header while GridPaint counts it as row 0, hence the
            // + 1: model row 0 is stored as row 1. A text outside every cell gets an invalid index
            // and lands at (-1, 0), which nobody looks up.
            const QModelIndex index = view.indexAt(at);
            addCell(paint.grid, index.column(), index.row() + 1, text.text);
        } else if (text.widget == view.horizontalHeader()->viewport()) {
            addCell(paint.grid, view.horizontalHeader()->logicalIndexAt(at), 0, text.text);
        } else if (frozen && text.widget == frozen->viewport()) {
            addCell(paint.frozen, 0, frozen->indexAt(at).row() + 1, text.text);
        } else if (frozen && text.widget == frozen->horizontalHeader()->viewport()) {
            addCell(paint.frozen, 0, 0, text.text);
        }
    }
    // The same window is measured again at the next ratio and by later checks, so its size and
    // scroll bar policies go back to what they were.
    view.resize(shown);
    view.setHorizontalScrollBarPolicy(across);
    view.setVerticalScrollBarPolicy(down);
    QCoreApplication::processEvents();
    return paint;
}

// Every header and cell of the grid is painted whole and unabridged, the fixed first column
// where the frozen column paints it too.
void expectPaintedWhole(shell::GridView& view) {
    const Grid& grid = view.grid();
    for (const qreal ratio : Ratios) {
        const GridPaint paint = paintWholeGrid(view, ratio);
        for (const PaintedText& text : paint.cut) {
            ADD_FAILURE() << grid.name().toStdString() << ": " << describe(text, ratio);
        }
        int wrong = 0;
        // Stops soon after five mismatches for each ratio, so that one bad font does not flood the
        // output.
        for (int row = 0; row < grid.rows() && wrong < 5; ++row) {
            for (int col = 0; col < grid.cols() && wrong < 5; ++col) {
                const QString want = grid.cell(col, row);
                const auto painted = paint.grid.find({col, row});
                // A cell with no painted text counts as empty: right for an empty cell, a failure
                // for one with contents. A text shortened with an ellipsis differs from the cell's
                // and fails too.
                const QString got = painted == paint.grid.end() ? QString() : painted->second;
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << grid.name().toStdString() << " (" << col << ", " << row
                                  << ") at " << ratio << "x shows \"" << got.toStdString()
                                  << "\" for \"" << want.toStdString() << "\"";
                }
                // Column 0 of such a grid is painted by two views, and both have to show the whole
                // text.
                if (col == 0 && grid.fixedFirstColumn()) {
                    const auto first = paint.frozen.find({0, row});
                    const QString shown = first == paint.frozen.end() ? QString() : first->second;
                    if (shown != want) {
                        ++wrong;
                        ADD_FAILURE() << grid.name().toStdString() << " first column, row " << row
                                      << " at " << ratio << "x shows \"" << shown.toStdString()
                                      << "\" for \"" << want.toStdString() << "\"";
                    }
                }
            }
        }
    }
}

class TextFitTest : public ::testing::Test {
  protected:
    TextFitTest() : fx(FormFixture::LeaveStartUp{}), window(fx.form) {
        window.show();
        QCoreApplication::processEvents();
    }

    // Declared before the window, which takes its form in the constructor; members are destroyed
    // in reverse, so the window goes first.
    FormFixture fx;
    MainWindow window;
};

TEST_F(TextFitTest, GridsUseTheMetricCompatibleFontWhereArialIsMissing) {
    for (auto* view : window.findChildren<shell::GridView*>()) {
        // QFontInfo tells the font really in use after matching; the view's own font would just
        // repeat the family asked for.
        const QString family = QFontInfo(view->font()).family();
        EXPECT_TRUE(family == QLatin1String(MetricCompatibleSans) || family == "Arial")
            << view->objectName().toStdString() << ": " << family.toStdString();
    }
    const QString windowFamily = QFontInfo(window.font()).family();
    EXPECT_TRUE(windowFamily == QLatin1String(MetricCompatibleSans) ||
                windowFamily == "MS Sans Serif")
        << windowFamily.toStdString();
}

TEST_F(TextFitTest, EveryHeaderAndEveryStartUpCellIsPaintedWhole) {
    for (auto* view : window.findChildren<shell::GridView*>()) {
        expectPaintedWhole(*view);
    }
}

// Captions, labels, buttons, tabs and group titles on every sheet, at start-up.
TEST_F(TextFitTest, EveryCaptionOfTheWindowIsPaintedWhole) {
    auto* tabs = qobject_cast<QTabWidget*>(window.control(QStringLiteral("page")));
    ASSERT_NE(tabs, nullptr);
    fx.w.BtnOtkaz.setVisible(true);  // shown during article transfers
    for (int sheet = 0; sheet < tabs->count(); ++sheet) {
        tabs->setCurrentIndex(sheet);
        QCoreApplication::processEvents();
        for (const qreal ratio : Ratios) {
            for (const PaintedText& text : paintedTexts(window, ratio)) {
                // The grids' cells are measured whole above.
                bool inGrid = false;
                // Texts are drawn by a grid's viewport or header and not by the grid itself, so
                // the whole chain of parents is searched.
                for (const QObject* at = text.widget; at && !inGrid; at = at->parent()) {
                    inGrid = qobject_cast<const shell::GridView*>(at) != nullptr;
                }
                if (!inGrid && text.cutPixels > 0) {
                    ADD_FAILURE() << "sheet " << sheet + 1 << ": " << describe(text, ratio);
                }
            }
        }
    }
}

// A grid whose columns fit its view at their given widths keeps them all in view when a column
// grows to its caption.
TEST_F(TextFitTest, GridsWhoseColumnsFitKeepThemAllInView) {
    int checked = 0;
    for (auto* view : window.findChildren<shell::GridView*>()) {
        showSheetOf(*view);
        int given = 0;
        // Adds the widths the form gives, not those the view has now. Columns of 60, 60 and 80 in
        // a viewport of 200 count as fitting, so when a caption widens the first to 70 the view
        // still must not scroll sideways.
        for (const int width : view->grid().colWidths()) {
            given += width;
        }
        if (given <= view->viewport()->width()) {
            ++checked;
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0)
                << view->objectName().toStdString();
        }
    }
    // Without this, a change that made every grid too wide would leave the test with nothing to
    // check.
    EXPECT_GE(checked, 2);
}

TEST_F(TextFitTest, ReadOutDatesAndTimesArePaintedWholeInTheUsersLocale) {
    const QtRegional regional;
    for (Grid* grid : {&fx.w.sgDnevni, &fx.w.sgKarte}) {
        auto* view = qobject_cast<shell::GridView*>(window.control(grid->name()));
        ASSERT_NE(view, nullptr);
        // Row 0 is the header, so the months fill rows 1 to 12; day 28 exists in each of them.
        for (int month = 1; month <= 12; ++month) {
            grid->setCell(1, month, regional.shortDate(QDate(2026, month, 28)));
        }
        // Different digits take different widths in many fonts, so several times are tried. In a
        // twelve-hour locale the first becomes 11:59:58 PM, longer than its 24-hour form.
        const QTime times[] = {QTime(23, 59, 58), QTime(20, 0, 0), QTime(11, 11, 11)};
        for (int i = 0; i < 3; ++i) {
            grid->setCell(2, i + 1, regional.longTime(times[i]));
        }
        expectPaintedWhole(*view);
        EXPECT_GE(view->columnWidth(1), grid->colWidths()[1]) << "a column never narrows";
    }
}

// The tool tip a widget shows when the pointer rests at `at` (empty for none).
std::string toolTipAt(QWidget* widget, QPoint at) {
    // A tip fades out slowly; the one from before goes at once.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The name Qt gives its tool-tip label. While an old tip fades it still counts as visible,
        // and its text would be taken for this widget's.
        if (top->objectName() == QStringLiteral("qtooltip_label")) {
            top->hide();
        }
    }
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    // sendEvent() returns after the widget has handled the event, so the tip can be read at once.
    QCoreApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

TEST_F(TextFitTest, TextsLongerThanTheirFieldShowWholeInTheirToolTips) {
    const QString longLine = QStringLiteral("Gradski saobracaj Novi Sad W-W-W-W");
    fx.w.names.setCell(1, 1, longLine);
    fx.w.names.setCell(1, 2, QStringLiteral("Kratko"));
    fx.w.edtOp[0].setText(QString(32, u'W'));
    fx.w.edtOp[1].setText(QStringLiteral("Ana"));
    fx.w.edtArticleName.setText(QString(30, u'M'));
    QCoreApplication::processEvents();

    auto* lines = qobject_cast<shell::GridView*>(window.control(QStringLiteral("names")));
    ASSERT_NE(lines, nullptr);
    showSheetOf(*lines);
    const auto cellCentre = [&](int row) {
        // cellIndex() is given the grid's column and row as in the setCell() calls above.
        // visualRect() answers in viewport coordinates, so the event goes to the viewport.
        return lines->visualRect(lines->gridModel().cellIndex(1, row)).center();
    };
    EXPECT_EQ(toolTipAt(lines->viewport(), cellCentre(1)), longLine.toStdString());
    EXPECT_EQ(toolTipAt(lines->viewport(), cellCentre(2)), "") << "a text that fits";
    EXPECT_EQ(fx.w.names.cell(1, 1), longLine) << "what is sent stays whole";

    // The controls count from 1 and the array from 0: edtOp1 shows edtOp[0], and edtOp2 shows
    // edtOp[1], whose short "Ana" must give no tip.
    for (const auto& [name, text] :
         {std::pair{"edtOp1", QString(32, u'W')}, std::pair{"edtArticleName", QString(30, u'M')},
          std::pair{"edtOp2", QString()}}) {
        QWidget* edit = window.control(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        showSheetOf(*edit);
        EXPECT_EQ(toolTipAt(edit, edit->rect().center()), text.toStdString()) << name;
    }
}

}  // namespace
}  // namespace tarvik
