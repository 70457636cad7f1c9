/*
 * Remembers two widgets around a disabling, the one that had the focus and the one that got it, to
 * decide later whether to restore it.
 */
#include "app/focus_return.h"

#include <QApplication>

namespace tarvik::shell {

void FocusReturn::beforeDisabling(const QWidget& area) {
    QWidget* focused = QApplication::focusWidget();
    owner_ = focused && area.isAncestorOf(focused) ? focused : nullptr;
}

void FocusReturn::afterDisabling() {
    // Where Qt moved the focus out of the disabled area.
    stand_ = QApplication::focusWidget();
}

void FocusReturn::afterEnabling() {
    QWidget* focused = QApplication::focusWidget();
    // Both pointers turn null if their widget is deleted meanwhile.
    if (owner_ && owner_->isEnabled() && owner_->isVisible() && (!focused || focused == stand_)) {
        owner_->setFocus(Qt::OtherFocusReason);
    }
    owner_ = nullptr;
    stand_ = nullptr;
}

}  // namespace tarvik::shell
