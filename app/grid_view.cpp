#include "app/grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "app/cp1251_validator.h"
#include "app/frozen_column.h"

namespace tarvik::shell {

GridModel::GridModel(Grid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
    grid_.cellChanged.connect([self = QPointer<GridModel>(this)](int col, int row) {
        if (self) {
            self->onCellsChanged(col, row, col, row);
        }
    });
    grid_.cellsChanged.connect(
        [self = QPointer<GridModel>(this)](int firstCol, int firstRow, int lastCol, int lastRow) {
            if (self) {
                self->onCellsChanged(firstCol, firstRow, lastCol, lastRow);
            }
        });
}

QModelIndex GridModel::cellIndex(int col, int row) const {
    if (!grid_.contains(col, row) || row == 0) {
        return {};
    }
    return index(row - 1, col);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, grid_.rows() - 1);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.cols();
}

bool GridModel::isFixed(const QModelIndex& index) const {
    return grid_.fixedFirstColumn() && index.column() == 0;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return grid_.cell(index.column(), index.row() + 1);
        case Qt::BackgroundRole:
            if (isFixed(index)) {
                return QApplication::palette().button();
            }
            return {};
        case Qt::ForegroundRole:
            if (isFixed(index)) {
                return QApplication::palette().buttonText();
            }
            return {};
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return grid_.cell(section, 0);
    }
    return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || isFixed(index)) {
        // The fixed column can be neither edited nor made the current cell.
        return Qt::ItemNeverHasChildren;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (grid_.editable()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const QString text = value.toString();
    // Text from the cell editor has been checked as it was typed; text set on the cell by an
    // assistive tool is checked here.
    if (const auto refused = refusedCharacter(text, grid_.cell(index.column(), index.row() + 1))) {
        emit textRefused(*refused);
        return false;
    }
    // The grid announces the change itself (cellChanged), if the text did change.
    grid_.userEdit(index.column(), index.row() + 1, text);
    return true;
}

// Header cells (row 0) as header data, the others as one range of the model's cells.
void GridModel::onCellsChanged(int firstCol, int firstRow, int lastCol, int lastRow) {
    if (!grid_.contains(firstCol, firstRow) || !grid_.contains(lastCol, lastRow)) {
        return;
    }
    if (firstRow == 0) {
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
        firstRow = 1;
    }
    if (firstRow <= lastRow) {
        emit dataChanged(index(firstRow - 1, firstCol), index(lastRow - 1, lastCol),
                         {Qt::DisplayRole, Qt::EditRole});
    }
}

GridDelegate::GridDelegate(GridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const int limit = model_.grid().columnMaxLength(index.column());
    if (limit > 0) {
        // Typing stops at the limit; a longer text already in the cell is not cut.
        const int current = static_cast<int>(model_.data(index, Qt::EditRole).toString().size());
        editor->setMaxLength(std::max(limit, current));
    }
    const QPersistentModelIndex cell(index);
    GridModel* model = &model_;
    const auto cellText = [model, cell] {
        return cell.isValid() ? model->data(cell, Qt::EditRole).toString() : QString();
    };
    refuseForeignCharacters(editor, cellText);
    // Typed text has passed the validator; text put in otherwise (by an assistive tool) gets the
    // same check here. The grid's own rewrites come back through setEditorData, silently.
    QObject::connect(editor, &QLineEdit::textChanged, editor,
                     [editor, model, cell, cellText](const QString& text) {
                         if (!cell.isValid()) {
                             return;
                         }
                         if (const auto refused = refusedCharacter(text, cellText())) {
                             const QSignalBlocker block(editor);
                             editor->setText(cellText());
                             showRefusal(editor, *refused);
                             return;
                         }
                         model->setData(cell, text, Qt::EditRole);
                     });
    // Escape gives the cell back the text it had when the editing began; the typed changes had
    // already reached the grid one by one.
    const QString original = index.data(Qt::EditRole).toString();
    QObject::connect(this, &QAbstractItemDelegate::closeEditor, editor,
                     [model, cell, original, editor](QWidget* closed, EndEditHint hint) {
                         if (closed == editor && hint == RevertModelCache && cell.isValid() &&
                             cell.data(Qt::EditRole).toString() != original) {
                             model->setData(cell, original, Qt::EditRole);
                         }
                     });
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text) {
        const QSignalBlocker block(line);
        line->setText(text);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    if (line->text() != index.data(Qt::EditRole).toString()) {
        model->setData(index, line->text(), Qt::EditRole);
    }
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* grid = qobject_cast<const GridView*>(view);
    if (event->type() == QEvent::ToolTip && grid && index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (grid->widthNeeded(text) > grid->columnWidth(index.column())) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (model_.isFixed(index)) {
        // Not selectable, yet drawn as plain text on the button face.
        option->state |= QStyle::State_Enabled;
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        option->palette.setCurrentColorGroup(QPalette::Active);
        option->palette.setColor(QPalette::Text,
                                 option->palette.color(QPalette::Active, QPalette::ButtonText));
    }
}

namespace {

// A header text starts two pixels from the section's left edge and may run up to the grid line
// at its right edge, as in the classic string grid the column widths were laid out for; cell
// texts keep two pixels on either side.
class GridStyle : public QProxyStyle {
  public:
    // The base style paints a header's label in its own label rectangle, not in ours.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != CE_Header || !header) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setClipRect(option->rect, Qt::IntersectClip);
        QProxyStyle::drawControl(CE_HeaderSection, header, painter, widget);
        QStyleOptionHeader label = *header;
        label.rect = subElementRect(SE_HeaderLabel, header, widget);
        QProxyStyle::drawControl(CE_HeaderLabel, &label, painter, widget);
        painter->restore();
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_FocusFrameHMargin:
                return 1;  // the item text margin is this plus one
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_HeaderLabel) {
            return option->rect.adjusted(2, 0, -1, 0);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

}  // namespace

GridView::GridView(Grid& grid, QWidget* parent) : QTableView(parent) {
    setObjectName(grid.name());
    auto* style = new GridStyle;
    style->setParent(this);
    setStyle(style);
    horizontalHeader()->setStyle(style);
    // The row header is hidden and sized before the model comes, so that its size is never
    // worked out from the texts of thousands of rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(20);
    verticalHeader()->setDefaultSectionSize(20);
    model_ = new GridModel(grid, this);
    setModel(model_);
    setItemDelegate(new GridDelegate(*model_, this));
    connect(model_, &GridModel::textRefused, this,
            [this](const QString& character) { showRefusal(this, character); });

    horizontalHeader()->setFixedHeight(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(8);
    // Read-out grids let the user widen their columns; the others keep their layout.
    horizontalHeader()->setSectionResizeMode(grid.editable() ? QHeaderView::Fixed
                                                             : QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    const auto& widths = grid.colWidths();
    for (int c = 0; c < grid.cols() && c < static_cast<int>(widths.size()); ++c) {
        setColumnWidth(c, widths[static_cast<size_t>(c)]);
    }

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(grid.editable()
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (grid.fixedFirstColumn()) {
        frozen_ = new FrozenColumn(*this, style);
    }

    // Every column grows to its caption, which the program sets; read-out columns also grow to
    // a text (the user's date or number format) that would not fit the given width.
    connect(model_, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation, int first, int last) {
                for (int col = first; col <= last; ++col) {
                    widenToHeader(col);
                }
            });
    if (!grid.editable()) {
        connect(
            model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { widenToFit(first, last); });
    }
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { onClicked(index); });

    const QPointer<GridView> self(this);
    grid.changed.connect([self] {
        if (self) {
            self->renderControl();
        }
    });
    grid.selectionChanged.connect([self] {
        if (self) {
            self->renderSelection();
        }
    });
    renderControl();
    renderSelection();
}

int GridView::widthNeeded(const QString& text) const {
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + (showGrid() ? 1 : 0);
}

void GridView::widenToFit(const QModelIndex& first, const QModelIndex& last) {
    for (int col = first.column(); col <= last.column(); ++col) {
        int needed = 0;
        for (int row = first.row(); row <= last.row(); ++row) {
            // An emptied cell needs no room: a grid emptied for a new read measures nothing.
            const QString text = model_->index(row, col).data().toString();
            if (!text.isEmpty()) {
                needed = std::max(needed, widthNeeded(text));
            }
        }
        if (needed > columnWidth(col)) {
            widenColumn(col, needed);
        }
    }
}

void GridView::widenToHeader(int col) {
    QStyleOptionHeader section;
    section.initFrom(horizontalHeader());
    section.rect = QRect(0, 0, columnWidth(col), horizontalHeader()->height());
    const int room =
        horizontalHeader()->style()->subElementRect(QStyle::SE_HeaderLabel, &section, this).width();
    const QString text = model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    // The label is clipped to its room unless its laid-out width fits there whole, and its ink
    // may reach a little past that width.
    const QFontMetricsF metrics(horizontalHeader()->font(), horizontalHeader());
    const qreal width =
        std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
    const int missing = static_cast<int>(std::ceil(width)) - room;
    if (missing > 0) {
        widenColumn(col, columnWidth(col) + missing);
    }
}

int GridView::widthForColumns() const {
    // Counted from the view's own size: a view not yet shown has no laid-out viewport.
    const int rowsHeight = horizontalHeader()->height() + model_->rowCount() * rowHeight(0);
    const bool scrollsDown = rowsHeight > contentsRect().height();
    return contentsRect().width() - (scrollsDown ? verticalScrollBar()->sizeHint().width() : 0);
}

void GridView::widenColumn(int col, int width) {
    const bool showedAll = horizontalHeader()->length() <= widthForColumns();
    setColumnWidth(col, width);
    const int missing = horizontalHeader()->length() - widthForColumns();
    if (!showedAll || missing <= 0 || !parentWidget()) {
        return;
    }
    // A grid that showed all its columns keeps showing them where its parent has room for it:
    // as far from the parent's right edge as from its left one, and clear of the other controls.
    const QRect wider(pos(), size() + QSize(missing, 0));
    if (wider.right() >= parentWidget()->width() - x()) {
        return;
    }
    for (const QObject* child : parentWidget()->children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (other && other != this && !other->isHidden() && other->geometry().intersects(wider)) {
            return;
        }
    }
    setGeometry(wider);
}

void GridView::renderControl() {
    const Grid& g = grid();
    setEnabled(g.enabled());
    if (isHidden() == g.visible()) {
        setVisible(g.visible());
    }
}

void GridView::renderSelection() {
    const QModelIndex target = model_->cellIndex(grid().selectedCol(), grid().selectedRow());
    if (!target.isValid() || target == currentIndex()) {
        return;
    }
    rendering_ = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    rendering_ = false;
    // A view not yet on screen has no size to scroll against; it scrolls when shown.
    if (isVisible()) {
        scrollTo(target);
    } else {
        scrollPending_ = true;
    }
}

void GridView::onCurrentChanged(const QModelIndex& current) {
    if (rendering_ || !current.isValid()) {
        return;
    }
    pressMovedCurrent_ = true;
    grid().userSelect(current.column(), current.row() + 1);
}

void GridView::onClicked(const QModelIndex& index) {
    // A click on the cell that already was the current one is reported too.
    if (!pressMovedCurrent_ && index.isValid() && index == currentIndex()) {
        grid().userSelect(index.column(), index.row() + 1);
    }
    pressMovedCurrent_ = false;
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!frozen_) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (!index.isValid() || index.column() == 0) {
        // The first column is always in view: scroll up or down only.
        QTableView::scrollTo(model_->index(index.row(), 1), hint);
        return;
    }
    QTableView::scrollTo(index, hint);
    // A cell scrolled to the left edge would lie under the frozen first column.
    const int hidden = columnWidth(0) - visualRect(index).left();
    if (hidden > 0) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (frozen_) {
        frozen_->place();
    }
}

void GridView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (scrollPending_) {
        scrollPending_ = false;
        scrollTo(currentIndex());
    }
}

bool GridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        pressMovedCurrent_ = false;
    }
    return QTableView::viewportEvent(event);
}

}  // namespace tarvik::shell
