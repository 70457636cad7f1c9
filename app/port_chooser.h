#pragma once

#include <QComboBox>
#include <functional>

namespace tarvik::shell {

// The port chooser: an editable list of port names that is refreshed each time it opens, its
// list showing each port's description beside the name.
class PortChooser : public QComboBox {
    Q_OBJECT

  public:
    // The item data role that holds a port's description.
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    explicit PortChooser(QWidget* parent);

    // Called just before the list opens, to fill it afresh.
    std::function<void()> onOpening;

    void showPopup() override;
};

}  // namespace tarvik::shell
