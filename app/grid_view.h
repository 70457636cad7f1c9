#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "window/grid.h"

namespace tarvik::shell {

class FrozenColumn;

// A string grid as a table model. Row 0 of the grid is the horizontal header, so model row m
// is grid row m + 1. A changed cell is announced for that cell alone, so a long read that fills
// one row at a time never repaints the whole grid; rows filled at once are announced at once.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit GridModel(Grid& grid, QObject* parent = nullptr);

    Grid& grid() const { return grid_; }
    // The model index of a grid cell (invalid for the header row and cells outside the grid).
    QModelIndex cellIndex(int col, int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Text the user put into a cell; refused (false) when it holds a character no cell takes.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    bool isFixed(const QModelIndex& index) const;

  signals:
    // Text set on a cell was refused for this character.
    void textRefused(const QString& character);

  private:
    void onCellsChanged(int firstCol, int firstRow, int lastCol, int lastRow);

    Grid& grid_;
};

// The in-place cell editor: honours the column's length limit, refuses characters that
// Windows-1251 cannot hold, and hands every change of the text to the grid as it is typed (the
// grid may rewrite it, as the tax-letter column does).
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit GridDelegate(GridModel& model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // A cell too narrow for its text shows the whole text as its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    GridModel& model_;
};

// The grid on screen: header row, shaded fixed first column, 20-pixel rows, the grid's column
// widths, and its current cell kept in step with the grid's selection both ways.
class GridView : public QTableView {
    Q_OBJECT

  public:
    GridView(Grid& grid, QWidget* parent);

    GridModel& gridModel() const { return *model_; }
    Grid& grid() const { return model_->grid(); }
    // The column width a cell text needs to be shown whole.
    int widthNeeded(const QString& text) const;

    // Keeps the cell clear of the frozen first column.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  protected:
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void renderControl();
    void renderSelection();
    void onCurrentChanged(const QModelIndex& current);
    void onClicked(const QModelIndex& index);
    void widenToFit(const QModelIndex& first, const QModelIndex& last);
    void widenToHeader(int col);
    void widenColumn(int col, int width);
    // The width the columns have beside the vertical scroll bar, if the rows need one.
    int widthForColumns() const;

    GridModel* model_;
    // The fixed first column kept in view when scrolling sideways (grids that have one).
    FrozenColumn* frozen_ = nullptr;
    bool rendering_ = false;
    // Whether the press that ends in a click already moved the current cell (and reported it).
    bool pressMovedCurrent_ = false;
    bool scrollPending_ = false;
};

}  // namespace tarvik::shell
