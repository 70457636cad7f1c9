#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tarvik {

// SIGINT, SIGTERM and SIGHUP as events of the event loop, for both programs. The handler itself
// only writes the signal's number to a pipe (all a handler may safely do); a notifier reads it on
// the loop. One instance at a time; the default handlers return when it goes.
class Interrupts {
  public:
    Interrupts();
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // Called on the event loop once per signal received, with its number.
    std::function<void(int)> onSignal;

    static const char* name(int signal);

  private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tarvik
