#pragma once

#include <QAbstractEventDispatcher>
#include <atomic>
#include <chrono>
#include <map>
#include <unordered_map>
#include <vector>

#include <sys/epoll.h>

namespace tarvik {

// The command line's event loop on Linux's epoll. Qt's own dispatcher polls every line at each
// wake-up (with 64 printers, 64 sockets looked at for each reply piece, most of the program's
// time); epoll keeps the lines it watches and tells only of those that are ready. Socket
// notifiers are level-triggered as Qt's are; timers fire in the order they fall due, each at
// most once a turn; events posted from other threads (the stores) wake the loop.
class EpollEventDispatcher : public QAbstractEventDispatcher {
  public:
    EpollEventDispatcher();
    ~EpollEventDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;
    void interrupt() override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        QSocketNotifier* exception = nullptr;
    };
    struct Timer {
        qint64 interval;
        Qt::TimerType type;
        QObject* object;
        std::multimap<Clock::time_point, int>::iterator due;
        bool firing = false;
    };

    void watch(int fd, const Watch& watch);
    int waitMs(bool canWait) const;
    int activateNotifiers(int ready, bool notifiers);
    bool activate(int fd, QSocketNotifier* Watch::*slot);
    int activateTimers();
    void schedule(int timerId, Timer& timer, Clock::time_point due);

    int epoll_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> wakeUps_{false};
    std::atomic<bool> interrupted_{false};
    std::unordered_map<int, Watch> watches_;
    std::unordered_map<int, Timer> timers_;
    std::multimap<Clock::time_point, int> byDue_;
    std::vector<epoll_event> events_;
};

}  // namespace tarvik
