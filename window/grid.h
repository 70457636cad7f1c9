#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "window/components.h"

namespace tarvik {

// A string grid: row 0 is the header row; `fixedCols` leading columns are not editable.
class Grid : public Control {
  public:
    Grid(QString name, int cols, int rows, std::vector<int> colWidths, bool fixedFirstColumn,
         bool editable);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    const std::vector<int>& colWidths() const { return colWidths_; }
    bool fixedFirstColumn() const { return fixedFirstColumn_; }
    bool editable() const { return editable_; }

    // Out-of-range cells read as empty and ignore writes, so no caller can write past the grid.
    const QString& cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // Sets every cell of rows `first` to `last` to text(col, row) and announces the changes
    // once, by cellsChanged, instead of one cellChanged a cell. Rows outside the grid are left.
    void fillRows(int first, int last, const std::function<QString(int col, int row)>& text);
    // Empties every cell of rows `first` to `last`, announced the same way.
    void clearRows(int first, int last);
    bool contains(int col, int row) const {
        return col >= 0 && col < cols_ && row >= 0 && row < rows_;
    }
    // From now on the grid keeps nothing written to it and lets go of what it holds: the grids
    // of a form that nobody sees, whose records are taken from the record modules (a harvest).
    // Every cell then reads empty, and nothing is announced.
    void keepNoCells();
    bool keepsCells() const { return keepsCells_; }

    // An edit mask on a column: at most this many characters may be typed (0 = no limit).
    int columnMaxLength(int col) const;
    void setColumnMaxLength(int col, int length);

    int selectedCol() const { return selCol_; }
    int selectedRow() const { return selRow_; }
    void select(int col, int row);

    // Entry points for the shell: the user typed into a cell or clicked one.
    void userEdit(int col, int row, const QString& text);
    void userSelect(int col, int row);

    // Hooks set by the core.
    std::function<void(int col, int row)> onUserEdit;
    std::function<void(int col, int row)> onUserSelect;

    // One cell changed; `changed` (from Control) means anything else did.
    Signal<int, int> cellChanged;
    // Cells changed within the columns firstCol to lastCol of the rows firstRow to lastRow.
    Signal<int, int, int, int> cellsChanged;
    Signal<> selectionChanged;

  private:
    // Runs change(cell, col, row) on the cells of the rows; it tells whether it changed the
    // cell. The rows that changed are announced once.
    template <typename Change>
    void changeRows(int first, int last, Change change);

    // The cells, made on the first write of a text: a grid nobody fills holds none.
    bool makeCells();
    size_t indexOf(int col, int row) const {
        return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
    }

    int cols_;
    int rows_;
    std::vector<int> colWidths_;
    bool fixedFirstColumn_;
    bool editable_;
    std::vector<QString> cells_;
    bool keepsCells_ = true;
    std::vector<int> maxLengths_;
    int selCol_ = 1;
    int selRow_ = 1;
};

}  // namespace tarvik
