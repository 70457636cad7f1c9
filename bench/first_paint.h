#pragma once

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tarvik::bench {

// Watches for the window's first paint (of the window or any widget in it).
class FirstPaintWatch : public QObject {
  public:
    explicit FirstPaintWatch(QWidget& window, std::function<void()> painted = {})
        : window_(window), onPainted_(std::move(painted)) {
        QApplication::instance()->installEventFilter(this);
    }
    bool painted() const { return painted_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType() &&
            (watched == &window_ || window_.isAncestorOf(static_cast<QWidget*>(watched)))) {
            painted_ = true;
            if (onPainted_) {
                onPainted_();
            }
        }
        return false;
    }

  private:
    QWidget& window_;
    std::function<void()> onPainted_;
    bool painted_ = false;
};

// Ends the process once the event that painted the window first is done: a program's start-up
// to what its user first sees. Nothing is torn down, so the time to exit is the time to the
// first paint.
inline std::function<void()> exitWhenDone() {
    return [] { QTimer::singleShot(0, [] { _exit(0); }); };
}

}  // namespace tarvik::bench
