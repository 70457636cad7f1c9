/*
 * Catches a line edit's tool tip event and measures the displayed text against the space for it,
 * showing the text only when it is too wide.
 */
#include "app/full_text_tip.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace tarvik::shell {

namespace {

// The margin a line edit keeps between its contents rectangle and its text, on either side.
constexpr int LineTextMargin = 2;

class FullTextTip : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) {
            return false;
        }
        auto* edit = static_cast<QLineEdit*>(watched);
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom fills in only what all widgets share, so the frame width is set here for the
        // style to subtract.
        option.lineWidth = edit->hasFrame() ? 1 : 0;
        const int room =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
            2 * LineTextMargin;
        const QString text = edit->displayText();
        // A contents width of 100 leaves 96 for text: 96 pixels still fit, 97 bring the tip.
        // Otherwise the event goes on to the line edit as usual.
        if (edit->fontMetrics().horizontalAdvance(text) <= room) {
            return false;
        }
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, edit);
        return true;
    }
};

}  // namespace

void tipFullTextWhenCut(QLineEdit* edit) {
    edit->installEventFilter(new FullTextTip(edit));
}

}  // namespace tarvik::shell
