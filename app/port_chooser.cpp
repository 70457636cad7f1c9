#include "app/port_chooser.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <algorithm>

namespace tarvik::shell {

namespace {

// "name — description" in the open list; the edit line keeps the bare name.
class PortItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString description = index.data(PortChooser::DescriptionRole).toString();
        if (!description.isEmpty()) {
            option->text += QStringLiteral("  \u2014  ") + description;
        }
    }
};

}  // namespace

PortChooser::PortChooser(QWidget* parent) : QComboBox(parent) {
    view()->setItemDelegate(new PortItemDelegate(this));
    view()->setTextElideMode(Qt::ElideMiddle);
}

void PortChooser::showPopup() {
    if (onOpening) {
        onOpening();
    }
    // The names are long (/dev/serial/by-id/usb-...): the list may be wider than the field.
    view()->setMinimumWidth(std::max(width(), view()->sizeHintForColumn(0) + 24));
    QComboBox::showPopup();
}

}  // namespace tarvik::shell
