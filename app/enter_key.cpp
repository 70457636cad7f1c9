/*
 * Watches a button's key presses through an event filter and turns a plain Enter into an animated
 * click.
 */
#include "app/enter_key.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tarvik::shell {

namespace {

class EnterClicks : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl+Enter and the
        // repeats of a held key are left to the button.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled() && button->isVisible()) {
            button->animateClick();
        }
        // Consumed even when the button cannot be clicked.
        return true;
    }
};

}  // namespace

void clickOnEnter(QAbstractButton* button) {
    button->installEventFilter(new EnterClicks(button));
}

}  // namespace tarvik::shell
