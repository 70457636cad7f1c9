#pragma once

#include <QTableView>

class QStyle;

namespace tarvik::shell {

// A table view's first column drawn once more over the view's left edge, so that it stays in
// view when the view scrolls sideways. It shares the view's model, selection and delegate,
// scrolls up and down with it, and never takes the focus.
class FrozenColumn : public QTableView {
    Q_OBJECT

  public:
    FrozenColumn(QTableView& view, QStyle* style);

    // Lays the column over the view's left edge again (after a resize of the view or of the
    // column).
    void place();

  private:
    QTableView& view_;
};

}  // namespace tarvik::shell
