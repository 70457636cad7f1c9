#pragma once

#include <QTimer>

#include "window/timer.h"

namespace tarvik {

// A repeating QTimer. Enabling a running timer leaves its period as it is.
class QtTimer : public Timer {
  public:
    QtTimer();

    void setInterval(int ms) override;
    int interval() const override;
    void enable() override;
    void disable() override;
    bool isEnabled() const override;

  private:
    QTimer timer_;
};

class QtTimerFactory : public TimerFactory {
  public:
    std::unique_ptr<Timer> createTimer() override;
};

}  // namespace tarvik
