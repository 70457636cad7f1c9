#include "platform/qt_timer.h"

namespace tarvik {

QtTimer::QtTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fired(); });
}

void QtTimer::setInterval(int ms) {
    interval_ = ms;
    // As QTimer does: a running timer starts its period again with the new interval.
    if (enabled_) {
        startPeriod();
    }
}

int QtTimer::interval() const {
    return interval_;
}

void QtTimer::enable() {
    // The period runs on from its first start; the protocol relies on it.
    if (!enabled_) {
        enabled_ = true;
        startPeriod();
    }
}

void QtTimer::disable() {
    // The QTimer is left armed: it stops when it fires and finds the timer disabled.
    enabled_ = false;
}

bool QtTimer::isEnabled() const {
    return enabled_;
}

void QtTimer::startPeriod() {
    due_ = Clock::now() + std::chrono::milliseconds(interval_);
    // An armed QTimer that fires before the period ends is armed again then; one that would
    // fire after it is armed anew.
    if (!timer_.isActive() || armedFor_ > due_) {
        armFor(due_);
    }
}

void QtTimer::armFor(Clock::time_point moment) {
    armedFor_ = moment;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now());
    timer_.start(std::max<int>(0, static_cast<int>(left.count())));
}

void QtTimer::fired() {
    if (!enabled_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < due_) {
        armFor(due_);
        return;
    }
    // The next period follows this one, as a repeating QTimer's does, unless it is over too.
    const auto interval = std::chrono::milliseconds(interval_);
    due_ += interval;
    if (due_ <= now) {
        due_ = now + interval;
    }
    armFor(due_);
    if (onTick) {
        onTick();
    }
}

std::unique_ptr<Timer> QtTimerFactory::createTimer() {
    return std::make_unique<QtTimer>();
}

}  // namespace tarvik
