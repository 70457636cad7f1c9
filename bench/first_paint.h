#pragma once

#include <unistd.h>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace tarvik::bench {

// Ends the process at once when the window has painted for the first time, once the event that
// painted it is done: a program's start-up to what its user first sees. Nothing is torn down,
// so the time to exit is the time to the first paint.
class ExitAfterFirstPaint : public QObject {
  public:
    explicit ExitAfterFirstPaint(QWidget& window) : window_(window) {
        QApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType() &&
            (watched == &window_ || window_.isAncestorOf(static_cast<QWidget*>(watched)))) {
            painted_ = true;
            QTimer::singleShot(0, [] { _exit(0); });
        }
        return false;
    }

  private:
    QWidget& window_;
    bool painted_ = false;
};

}  // namespace tarvik::bench
