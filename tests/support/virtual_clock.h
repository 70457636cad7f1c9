/*
 * Hands out timers that tick without real waiting: time is a millisecond counter starting at 0,
 * and advance() is what moves it. createTimer() gives the timer to the caller and keeps a raw
 * pointer, which advance() searches for the next one due.
 */
#pragma once

#include <memory>
#include <vector>

#include "window/timer.h"

namespace tarvik::testing {

// Timers on a clock that only moves when a test advances it.
class VirtualClock : public TimerFactory {
  public:
    class VirtualTimer : public Timer {
      public:
        explicit VirtualTimer(VirtualClock& clock) : clock_(clock) {}
        void setInterval(int ms) override { interval_ = ms; }
        int interval() const override { return interval_; }
        void enable() override {
            if (!enabled_) {
                enabled_ = true;
                due_ = clock_.now() + interval_;
            }
        }
        void disable() override { enabled_ = false; }
        bool isEnabled() const override { return enabled_; }
        long long due() const { return due_; }
        void fire() {
            // The due time moves on before the handler runs, so a handler that disables and
            // enables the timer again sets a due time that stays.
            due_ += interval_;
            if (onTick) {
                onTick();
            }
        }

      private:
        VirtualClock& clock_;
        int interval_ = 1000;
        bool enabled_ = false;
        long long due_ = 0;
    };

    std::unique_ptr<Timer> createTimer() override {
        auto timer = std::make_unique<VirtualTimer>(*this);
        timers_.push_back(timer.get());
        return timer;
    }

    long long now() const { return now_; }

    // Moves the clock forward, firing every due timer in time order.
    void advance(long long ms) {
        const long long end = now_ + ms;
        for (;;) {
            VirtualTimer* next = nullptr;
            for (VirtualTimer* t : timers_) {
                // On equal due times the timer created first fires first. With an interval of 1000
                // enabled at 0, advance(2500) fires at 1000 and 2000 and ends at 2500.
                if (t->isEnabled() && t->due() <= end && (!next || t->due() < next->due())) {
                    next = t;
                }
            }
            if (!next) {
                break;
            }
            now_ = next->due();
            next->fire();
        }
        now_ = end;
    }

  private:
    long long now_ = 0;
    std::vector<VirtualTimer*> timers_;
};

}  // namespace tarvik::testing
