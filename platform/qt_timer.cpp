#include "platform/qt_timer.h"

namespace tarvik {

QtTimer::QtTimer() {
    timer_.setSingleShot(false);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (onTick) {
            onTick();
        }
    });
}

void QtTimer::setInterval(int ms) {
    timer_.setInterval(ms);
}

int QtTimer::interval() const {
    return timer_.interval();
}

void QtTimer::enable() {
    // QTimer::start() on an active timer would restart its period; the protocol relies on the
    // period running on from its first start.
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void QtTimer::disable() {
    timer_.stop();
}

bool QtTimer::isEnabled() const {
    return timer_.isActive();
}

std::unique_ptr<Timer> QtTimerFactory::createTimer() {
    return std::make_unique<QtTimer>();
}

}  // namespace tarvik
