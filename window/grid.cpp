/*
 * Holds a table's texts in one flat vector that stays unallocated until a write needs it; until
 * then reads give an empty text. Single writes announce one cell and row-range writes one
 * rectangle, both only when a text really differs. User input passes through the same setters as
 * the core's changes, then runs the callbacks.
 */
#include "window/grid.h"

#include <algorithm>

namespace tarvik {

Grid::Grid(QString name, int cols, int rows, std::vector<int> colWidths, bool fixedFirstColumn,
           bool editable)
    : Control(std::move(name)),
      cols_(cols),
      rows_(rows),
      colWidths_(std::move(colWidths)),
      fixedFirstColumn_(fixedFirstColumn),
      editable_(editable),
      maxLengths_(static_cast<size_t>(cols), 0) {}

int Grid::columnMaxLength(int col) const {
    return col >= 0 && col < cols_ ? maxLengths_[static_cast<size_t>(col)] : 0;
}

void Grid::setColumnMaxLength(int col, int length) {
    if (col >= 0 && col < cols_) {
        maxLengths_[static_cast<size_t>(col)] = length;
        changed.notify();
    }
}

// False means there is nowhere to write: after keepNoCells(), or when the grid has no columns or
// rows.
bool Grid::makeCells() {
    if (keepsCells_ && cells_.empty()) {
        cells_.resize(static_cast<size_t>(cols_) * static_cast<size_t>(rows_));
    }
    return !cells_.empty();
}

void Grid::keepNoCells() {
    keepsCells_ = false;
    // Swapping with a temporary releases the memory, which clear() need not do.
    std::vector<QString>().swap(cells_);
}

const QString& Grid::cell(int col, int row) const {
    static const QString empty;
    if (!contains(col, row) || cells_.empty()) {
        return empty;
    }
    return cells_[indexOf(col, row)];
}

void Grid::setCell(int col, int row, const QString& text) {
    // The empty-text test precedes makeCells(), so blanking a cell never allocates the table.
    if (!contains(col, row) || (cells_.empty() && text.isEmpty()) || !makeCells()) {
        return;
    }
    QString& slot = cells_[indexOf(col, row)];
    if (slot == text) {
        return;
    }
    slot = text;
    cellChanged.notify(col, row);
}

template <typename Change>
void Grid::changeRows(int first, int last, Change change) {
    if (!makeCells()) {
        return;
    }
    // If only rows 3 and 5 of 2..5 differ, the single notice spans rows 3 to 5, unchanged row 4
    // included.
    int firstChanged = rows_;
    int lastChanged = -1;
    for (int row = std::max(first, 0); row <= std::min(last, rows_ - 1); ++row) {
        for (int col = 0; col < cols_; ++col) {
            QString& slot = cells_[indexOf(col, row)];
            if (change(slot, col, row)) {
                firstChanged = std::min(firstChanged, row);
                lastChanged = row;
            }
        }
    }
    if (lastChanged >= 0) {
        cellsChanged.notify(0, firstChanged, cols_ - 1, lastChanged);
    }
}

void Grid::fillRows(int first, int last, const std::function<QString(int col, int row)>& text) {
    changeRows(first, last, [&text](QString& slot, int col, int row) {
        QString value = text(col, row);
        if (slot == value) {
            return false;
        }
        slot = std::move(value);
        return true;
    });
}

void Grid::clearRows(int first, int last) {
    // Without this return, changeRows() would allocate the table just to clear it.
    if (cells_.empty()) {
        return;
    }
    changeRows(first, last, [](QString& slot, int, int) {
        if (slot.isEmpty()) {
            return false;
        }
        slot.clear();
        return true;
    });
}

void Grid::select(int col, int row) {
    if (!contains(col, row) || (col == selCol_ && row == selRow_)) {
        return;
    }
    selCol_ = col;
    selRow_ = row;
    selectionChanged.notify();
}

void Grid::userEdit(int col, int row, const QString& text) {
    if (!contains(col, row)) {
        return;
    }
    // Stored first so the callback can read the new text; it runs even when the text is unchanged.
    setCell(col, row, text);
    if (onUserEdit) {
        onUserEdit(col, row);
    }
}

void Grid::userSelect(int col, int row) {
    if (!contains(col, row)) {
        return;
    }
    select(col, row);
    // Runs on reselecting the current cell too, where select() stays silent.
    if (onUserSelect) {
        onUserSelect(col, row);
    }
}

}  // namespace tarvik
