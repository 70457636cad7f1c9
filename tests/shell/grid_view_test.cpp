/*
 * Checks the way from a Grid, which holds the texts, through GridModel to the GridView on screen,
 * and back from keys and mouse to the grid's callbacks. The grid counts its header as row 0 while
 * the model's rows start below it, so grid row r is model row r - 1; columns keep their number.
 * What the program changes must show in the view without being reported as the user's doing, and
 * what the user does must be reported once.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "app/grid_view.h"
#include "tests/shell/typing.h"

namespace tarvik::shell {
namespace {

using tarvik::testing::typeText;

// The row count includes the header: 6 leaves grid rows 1 to 5 for data, and 3001 gives a model of
// 3000 rows. The widths add up to the 150 pixels that the widening test reckons with.
Grid makeGrid(bool editable, int rows = 6) {
    return Grid(QStringLiteral("sgTest"), 3, rows, {30, 80, 40}, editable, editable);
}

TEST(GridModelTest, AChangedCellIsAnnouncedForThatCellAlone) {
    Grid grid = makeGrid(true, 3001);
    GridModel model(grid);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);

    // As a long read does: one row after another.
    for (int r = 1; r <= 3000; ++r) {
        grid.setCell(1, r, QStringLiteral("Artikal %1").arg(r));
    }
    ASSERT_EQ(cells.count(), 3000);
    // Signal i comes from grid row i + 1: the first, from setCell(1, 1), must name model index (0,
    // 1) as both corners. A wider range would make a view look at far more than one cell for each
    // of the 3000 changes.
    for (int i = 0; i < cells.count(); ++i) {
        const auto topLeft = cells.at(i).at(0).value<QModelIndex>();
        const auto bottomRight = cells.at(i).at(1).value<QModelIndex>();
        ASSERT_EQ(topLeft, bottomRight);
        ASSERT_EQ(topLeft, model.index(i, 1));
    }
    EXPECT_EQ(model.data(model.index(2999, 1), Qt::DisplayRole).toString(),
              QStringLiteral("Artikal 3000"));

    cells.clear();
    grid.setCell(1, 5, QStringLiteral("Artikal 5"));  // unchanged text
    grid.setCell(0, 0, QStringLiteral("Broj"));       // header row
    // Neither call counts as a cell change: an equal text changes nothing, and a caption is
    // announced as a header change instead.
    EXPECT_EQ(cells.count(), 0);
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Broj"));
    EXPECT_EQ(model.rowCount(), 3000);
}

TEST(GridModelTest, EditsReachTheGridExceptInTheFixedColumnOrAReadOnlyGrid) {
    Grid grid = makeGrid(true);
    std::vector<std::pair<int, int>> edits;
    grid.onUserEdit = [&](int c, int r) { edits.emplace_back(c, r); };
    GridModel model(grid);

    // The model takes the row first and the grid the column first: index(1, 2) is model row 1,
    // column 2, which is grid.cell(2, 2).
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(grid.cell(2, 2), QStringLiteral("x"));
    EXPECT_EQ(edits, (std::vector<std::pair<int, int>>{{2, 2}}));

    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model.setData(model.index(1, 0), QStringLiteral("9"), Qt::EditRole));
    EXPECT_EQ(grid.cell(0, 2), QString());

    Grid readOnly = makeGrid(false);
    GridModel readOnlyModel(readOnly);
    EXPECT_TRUE(readOnlyModel.flags(readOnlyModel.index(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(readOnlyModel.flags(readOnlyModel.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(
        readOnlyModel.setData(readOnlyModel.index(1, 1), QStringLiteral("x"), Qt::EditRole));
}

// Shows a view on a small grid whose callbacks record what the user did. Column 1 has a length
// limit and column 2 rewrites its own text, so both kinds are at hand. The grid is declared before
// the view and therefore outlives it.
class GridViewTest : public ::testing::Test {
  protected:
    GridViewTest() : grid(makeGrid(true)) {
        grid.setColumnMaxLength(1, 5);
        // Rewrites the last column as the user types, as a normalising column does.
        grid.onUserEdit = [this](int c, int r) {
            ++edits;
            if (c == 2) {
                grid.setCell(c, r, grid.cell(c, r).left(1).toUpper());
            }
        };
        grid.onUserSelect = [this](int c, int r) { selects.emplace_back(c, r); };
        view = std::make_unique<GridView>(grid, nullptr);
        view->resize(300, 200);
        view->show();
    }

    // Makes the cell current, opens its editor and returns it, or null if none came up. The search
    // takes a line edit found below the view, so one editor should be open at a time.
    QLineEdit* openEditor(int col, int row) {
        const QModelIndex cell = view->gridModel().cellIndex(col, row);
        view->setCurrentIndex(cell);
        view->edit(cell);
        return view->findChild<QLineEdit*>();
    }

    Grid grid;
    std::unique_ptr<GridView> view;
    int edits = 0;
    std::vector<std::pair<int, int>> selects;
};

TEST_F(GridViewTest, TheEditorHandsEveryChangeToTheGridAndShowsItsRewrite) {
    QLineEdit* editor = openEditor(2, 3);
    ASSERT_NE(editor, nullptr);
    typeText(editor, QStringLiteral("ab"));
    // "a" became "A"; the "b" after it was cut away again by the column's rule.
    EXPECT_EQ(grid.cell(2, 3), QStringLiteral("A"));
    EXPECT_EQ(editor->text(), QStringLiteral("A"));
    // Two keys, two reports: the setCell() call inside onUserEdit must not come back as another
    // user edit, or the callback would call itself.
    EXPECT_EQ(edits, 2);
}

TEST_F(GridViewTest, TheEditorStopsAtTheColumnLimitAndRefusesForeignCharacters) {
    QLineEdit* editor = openEditor(1, 2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 5);
    // "Kafa" takes four of the five places. The refused letter uses none, so one Cyrillic letter
    // still fits.
    typeText(editor, QStringLiteral("Kafa"));
    typeText(editor, QStringLiteral("ž"));
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("Kafa"));
    EXPECT_TRUE(editor->property("refusal").toString().contains(QStringLiteral("ž")));
    typeText(editor, QStringLiteral("ЖЈ"));  // Cyrillic fits; the limit stops the second
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("KafaЖ"));
}

TEST_F(GridViewTest, TheCurrentCellFollowsTheGridAndTheUsersChoiceReachesIt) {
    grid.select(1, 4);
    EXPECT_EQ(view->currentIndex(), view->gridModel().cellIndex(1, 4));
    EXPECT_TRUE(selects.empty());  // the program's own selection is not a user's click

    view->setCurrentIndex(view->gridModel().cellIndex(2, 5));
    EXPECT_EQ(grid.selectedCol(), 2);
    EXPECT_EQ(grid.selectedRow(), 5);
    EXPECT_EQ(selects, (std::vector<std::pair<int, int>>{{2, 5}}));

    // A click on the cell that already is current is reported too.
    const QRect rect = view->visualRect(view->currentIndex());
    // This click leaves the current index as it is, so a report tied to a change of that index
    // alone would miss it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(selects.size(), 2u);
    // A click that moves the current cell is reported once.
    const QRect other = view->visualRect(view->gridModel().cellIndex(1, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(selects.size(), 3u);
    EXPECT_EQ(selects.back(), std::make_pair(1, 2));
}

// A grid that shows all its columns keeps showing them when a caption widens its column, where
// its parent has room beside it; a control in the way keeps it as it is.
TEST(GridViewWideningTest, AGridThatShowedAllItsColumnsGrowsIntoFreeRoom) {
    for (const bool blocked : {false, true}) {
        Grid grid = makeGrid(true, 4);
        QWidget parent;
        parent.resize(400, 200);
        // The parent deletes the view. The grid is declared before the parent, so it is still
        // there when that happens.
        auto* view = new GridView(grid, &parent);
        const int fitted = 2 * view->frameWidth() + 30 + 80 + 40;
        view->setGeometry(10, 10, fitted, 120);
        // The view ends at x = fitted + 10 and the other control starts at fitted + 14: four free
        // pixels, fewer than the long caption needs.
        if (blocked) {
            (new QWidget(&parent))->setGeometry(fitted + 14, 10, 20, 20);
        }
        parent.show();
        grid.setCell(2, 0, QStringLiteral("A caption much wider than forty"));
        EXPECT_GT(view->columnWidth(2), 40);
        if (blocked) {
            EXPECT_EQ(view->width(), fitted);
        } else {
            // The view grows by exactly what the column gained: one that went from 40 to 190
            // pixels would add 150.
            EXPECT_EQ(view->width(), fitted + view->columnWidth(2) - 40);
            QCoreApplication::processEvents();
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        }
    }
}

}  // namespace
}  // namespace tarvik::shell
