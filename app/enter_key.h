#pragma once

class QAbstractButton;

namespace tarvik::shell {

// Enter and Return press the button that has the focus, as Space does.
void clickOnEnter(QAbstractButton* button);

}  // namespace tarvik::shell
