#pragma once

#include <QPointer>
#include <QWidget>

namespace tarvik::shell {

// Gives the focus back to the control that had it when an area was disabled (the button that
// started a transfer), once the area is enabled again: unless the user has put the focus
// elsewhere meanwhile.
class FocusReturn {
  public:
    // Call just before `area` is disabled.
    void beforeDisabling(const QWidget& area);
    // Call just after `area` is disabled.
    void afterDisabling();
    // Call once the area is enabled again.
    void afterEnabling();

  private:
    QPointer<QWidget> owner_;
    QPointer<QWidget> stand_;
};

}  // namespace tarvik::shell
