#pragma once

#include <functional>
#include <memory>

namespace tarvik {

// A repeating timer. Enabling a timer that already runs never restarts its period.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() const = 0;
    void setEnabled(bool on) { on ? enable() : disable(); }

    std::function<void()> onTick;
};

class TimerFactory {
  public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

}  // namespace tarvik
