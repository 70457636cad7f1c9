#include "window/grid.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tarvik {
namespace {

using Span = std::array<int, 4>;  // first column, first row, last column, last row

// Rows set or emptied at once are announced once, by the rows that changed; cells that keep
// their text, and rows outside the grid, are not.
TEST(Grid, RowsFilledOrClearedAtOnceAreAnnouncedOnceByTheRowsThatChanged) {
    Grid g(QStringLiteral("g"), 3, 10, {10, 10, 10}, false, true);
    int single = 0;
    std::vector<Span> spans;
    g.cellChanged.connect([&](int, int) { ++single; });
    g.cellsChanged.connect([&](int c0, int r0, int c1, int r1) {
        spans.push_back({c0, r0, c1, r1});
    });
    g.setCell(1, 4, QStringLiteral("x"));
    ASSERT_EQ(single, 1);

    const auto fiveOnly = [](int c, int r) {
        return r == 5 ? QStringLiteral("v%1").arg(c) : QString();
    };
    g.fillRows(2, 6, fiveOnly);
    EXPECT_EQ(spans, (std::vector<Span>{{0, 4, 2, 5}})) << "row 4 emptied, row 5 filled";
    EXPECT_EQ(g.cell(2, 5), QStringLiteral("v2"));
    EXPECT_EQ(g.cell(1, 4), QString());
    g.fillRows(2, 6, fiveOnly);
    EXPECT_EQ(spans.size(), 1u) << "nothing changed, nothing announced";

    g.fillRows(-3, 0, [](int c, int) { return QStringLiteral("h%1").arg(c); });
    g.clearRows(1, 99);
    EXPECT_EQ(spans, (std::vector<Span>{{0, 4, 2, 5}, {0, 0, 2, 0}, {0, 5, 2, 5}}));
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("h0"));
    EXPECT_EQ(g.cell(2, 5), QString());
    g.clearRows(1, 9);
    EXPECT_EQ(spans.size(), 3u);
    EXPECT_EQ(single, 1) << "no cell announced on its own";
}

// A grid that keeps no cells (a harvest's form, which nobody sees) drops what it held and what is
// written to it, announces nothing, and reads empty everywhere, also outside its rows.
TEST(Grid, AGridThatKeepsNoCellsReadsEmptyAndAnnouncesNothing) {
    Grid g(QStringLiteral("g"), 2, 5, {10, 10}, false, true);
    g.setCell(1, 1, QStringLiteral("held"));
    g.keepNoCells();
    int announced = 0;
    g.cellChanged.connect([&](int, int) { ++announced; });
    g.cellsChanged.connect([&](int, int, int, int) { ++announced; });
    g.setCell(0, 2, QStringLiteral("x"));
    g.userEdit(1, 3, QStringLiteral("typed"));
    g.fillRows(0, 4, [](int c, int r) { return QStringLiteral("%1.%2").arg(c).arg(r); });
    g.clearRows(0, 4);
    for (const auto& [col, row] : {std::pair{1, 1}, {0, 2}, {1, 3}, {0, 0}, {1, 4}, {5, 9}}) {
        EXPECT_EQ(g.cell(col, row), QString()) << col << "," << row;
    }
    EXPECT_EQ(announced, 0);
}

}  // namespace
}  // namespace tarvik
