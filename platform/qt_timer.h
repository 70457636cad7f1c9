#pragma once

#include <QTimer>
#include <chrono>

#include "window/timer.h"

namespace tarvik {

// A repeating timer over a QTimer. Enabling a running timer leaves its period as it is.
// Disabling and enabling again (the reply timer's restart for every request) touches no
// QTimer: the QTimer stays armed, and when it fires before the period now running ends it is
// armed again for the rest. So a chain of requests registers no timer for each of them.
class QtTimer : public Timer {
  public:
    QtTimer();

    void setInterval(int ms) override;
    int interval() const override;
    void enable() override;
    void disable() override;
    bool isEnabled() const override;

  private:
    using Clock = std::chrono::steady_clock;

    void startPeriod();
    void armFor(Clock::time_point moment);
    void fired();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
    // When the period running now ends, and the moment the QTimer is armed for.
    Clock::time_point due_;
    Clock::time_point armedFor_;
};

class QtTimerFactory : public TimerFactory {
  public:
    std::unique_ptr<Timer> createTimer() override;
};

}  // namespace tarvik
