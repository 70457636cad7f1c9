#pragma once

#include <QColor>
#include <QWidget>

namespace tarvik::shell {

// A round signal lamp: bright when lit, dark when not.
class LampWidget : public QWidget {
    Q_OBJECT

  public:
    LampWidget(QColor color, QWidget* parent);

    bool lit() const { return lit_; }
    void setLit(bool on);
    QSize sizeHint() const override { return {16, 16}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    bool lit_ = false;
};

}  // namespace tarvik::shell
