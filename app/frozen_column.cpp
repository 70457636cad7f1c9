/*
 * Overlays a table view with a second view that shows only column 0. The constructor copies the
 * look and borrows the model, selection model and delegate, so the main view must have them set
 * before. Afterwards signals keep scrolling and width in step, and place() redoes the geometry.
 */
#include "app/frozen_column.h"

#include <QHeaderView>
#include <QScrollBar>

namespace tarvik::shell {

FrozenColumn::FrozenColumn(QTableView& view, QStyle* style) : QTableView(&view), view_(view) {
    setObjectName(view.objectName() + QStringLiteral("FirstColumn"));
    setAccessibleName(QStringLiteral("Prva kolona"));
    setStyle(style);
    // A style set on a widget does not reach its children, so the header needs its own call.
    horizontalHeader()->setStyle(style);
    // The row header is hidden and sized before the model comes, so that its size is never
    // worked out from the texts of thousands of rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(view.verticalHeader()->minimumSectionSize());
    verticalHeader()->setDefaultSectionSize(view.verticalHeader()->defaultSectionSize());
    setModel(view.model());
    // Must follow setModel, which gives the view a fresh selection model.
    setSelectionModel(view.selectionModel());
    setItemDelegate(view.itemDelegate());
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(view.verticalScrollMode());
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(NoEditTriggers);

    QHeaderView* header = horizontalHeader();
    const QHeaderView* viewHeader = view.horizontalHeader();
    header->setFixedHeight(viewHeader->height());
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(viewHeader->defaultAlignment());
    header->setSectionResizeMode(QHeaderView::Fixed);
    for (int col = 1; col < model()->columnCount(); ++col) {
        setColumnHidden(col, true);
    }

    // The two connections do not chase each other: a scroll bar emits valueChanged only when its
    // value really changes.
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, view.verticalScrollBar(),
            &QScrollBar::setValue);
    connect(viewHeader, &QHeaderView::sectionResized, this, [this](int col) {
        if (col == 0) {
            place();
        }
    });
    // Both are children of the view; the viewport has to lie below or it would cover the column.
    view.viewport()->stackUnder(this);
    place();
}

void FrozenColumn::place() {
    setColumnWidth(0, view_.columnWidth(0));
    const int frame = view_.frameWidth();
    // With a frame of 1, a column of 60, a viewport of 200 and a header of 20, this gives 60 by
    // 220 at (1, 1).
    setGeometry(frame, frame, view_.columnWidth(0),
                view_.viewport()->height() + view_.horizontalHeader()->height());
    verticalScrollBar()->setValue(view_.verticalScrollBar()->value());
}

}  // namespace tarvik::shell
