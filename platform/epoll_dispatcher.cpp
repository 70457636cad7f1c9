/*
 * Runs Qt's event loop on one epoll set. Each turn of processEvents() delivers posted events,
 * waits in epoll_wait until a descriptor is ready, a wake-up comes or the earliest timer falls
 * due, then activates notifiers and after them timers. Notifiers are grouped by descriptor in
 * watches_, which mirrors the epoll set; timers live in timers_ by id, and byDue_ orders the same
 * ids by due time, so the two must change together. Other threads reach the loop through an
 * eventfd that sits in the same set.
 */
#include "platform/epoll_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <limits>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarvik {

namespace {

// The room in events_ for one epoll_wait. With 300 descriptors ready, 256 are told now; the other
// 44 stay ready for a later turn.
constexpr int MostEventsATurn = 256;

// Takes auto because Watch is private to the dispatcher and cannot be named here. A watch with no
// notifier gives 0, which watch() takes as the order to drop the descriptor.
uint32_t eventsOf(const auto& watch) {
    return (watch.read ? EPOLLIN : 0u) | (watch.write ? EPOLLOUT : 0u) |
           (watch.exception ? EPOLLPRI : 0u);
}

}  // namespace

EpollEventDispatcher::EpollEventDispatcher()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      events_(MostEventsATurn) {
    // The eventfd is in the epoll set but not in watches_; activateNotifiers() knows it by its
    // number.
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeFd_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &wake);
}

EpollEventDispatcher::~EpollEventDispatcher() {
    ::close(wakeFd_);
    ::close(epoll_);
}

// Adds, changes or drops the descriptor in the epoll set. A descriptor closed before its
// notifiers were unregistered has left the set by itself, and its number may be in use again.
void EpollEventDispatcher::watch(int fd, const Watch& watch) {
    const uint32_t events = eventsOf(watch);
    const bool known = watches_.contains(fd);
    if (events == 0) {
        watches_.erase(fd);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        return;
    }
    watches_[fd] = watch;
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    const int first = known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    // watches_ may disagree with the kernel's set when a descriptor was closed and its number
    // reused. A change then fails with ENOENT and becomes an add; an add that finds the descriptor
    // already there becomes a change.
    if (::epoll_ctl(epoll_, first, fd, &event) != 0) {
        const int second = errno == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        ::epoll_ctl(epoll_, second, fd, &event);
    }
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    const int fd = static_cast<int>(notifier->socket());
    // Starts from the slots already taken, as epoll holds one entry per descriptor: adding a write
    // notifier beside a read one must ask for EPOLLIN and EPOLLOUT together.
    Watch w = watches_.contains(fd) ? watches_[fd] : Watch{};
    switch (notifier->type()) {
        case QSocketNotifier::Read:
            w.read = notifier;
            break;
        case QSocketNotifier::Write:
            w.write = notifier;
            break;
        case QSocketNotifier::Exception:
            w.exception = notifier;
            break;
    }
    watch(fd, w);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    const int fd = static_cast<int>(notifier->socket());
    const auto found = watches_.find(fd);
    if (found == watches_.end()) {
        return;
    }
    Watch w = found->second;
    for (QSocketNotifier** slot : {&w.read, &w.write, &w.exception}) {
        // A slot since taken over by another notifier of the same type is left alone.
        if (*slot == notifier) {
            *slot = nullptr;
        }
    }
    watch(fd, w);
}

void EpollEventDispatcher::schedule(int timerId, Timer& timer, Clock::time_point due) {
    // timer.due must be end() or a live entry of byDue_. The old entry goes first, so each timer
    // has one due time; timers due at the same instant keep the order they were scheduled in.
    if (timer.due != byDue_.end()) {
        byDue_.erase(timer.due);
    }
    timer.due = byDue_.emplace(due, timerId);
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject* object) {
    // An id registered again would otherwise leave its old entry behind in byDue_.
    unregisterTimer(timerId);
    Timer& timer = timers_[timerId];
    // Sets due to end() before schedule() looks at it: a new Timer's iterator belongs to no map
    // and may not be compared.
    timer = Timer{interval, timerType, object, byDue_.end()};
    schedule(timerId, timer, Clock::now() + std::chrono::milliseconds(interval));
}

bool EpollEventDispatcher::unregisterTimer(int timerId) {
    const auto found = timers_.find(timerId);
    if (found == timers_.end()) {
        return false;
    }
    byDue_.erase(found->second.due);
    timers_.erase(found);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject* object) {
    // The ids are gathered first, because unregisterTimer() erases from the map being walked.
    std::vector<int> ids;
    for (const auto& [id, timer] : timers_) {
        if (timer.object == object) {
            ids.push_back(id);
        }
    }
    for (const int id : ids) {
        unregisterTimer(id);
    }
    return !ids.empty();
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(
    QObject* object) const {
    QList<TimerInfo> list;
    for (const auto& [id, timer] : timers_) {
        if (timer.object == object) {
            list.append(TimerInfo(id, static_cast<int>(timer.interval), timer.type));
        }
    }
    return list;
}

int EpollEventDispatcher::remainingTime(int timerId) {
    const auto found = timers_.find(timerId);
    if (found == timers_.end()) {
        return -1;
    }
    const auto left = found->second.due->first - Clock::now();
    return static_cast<int>(
        std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void EpollEventDispatcher::wakeUp() {
    // Only the first call since the last wake-up was taken writes; the rest find the flag set and
    // spare the system call.
    if (!wakeUps_.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void EpollEventDispatcher::interrupt() {
    interrupted_ = true;
    wakeUp();
}

// Until the first timer falls due, rounded up to the millisecond; -1: no timer.
int EpollEventDispatcher::waitMs(bool canWait) const {
    if (!canWait) {
        return 0;
    }
    if (byDue_.empty()) {
        return -1;
    }
    // Rounding down would turn 0.4 ms left into a wait of 0, and the loop would spin until the
    // timer was due. An overdue timer gives 0.
    const auto left = byDue_.begin()->first - Clock::now();
    return static_cast<int>(
        std::clamp<qint64>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0,
                           std::numeric_limits<int>::max()));
}

// Whether the notifier in `slot` of the descriptor's watch was activated; it may have been
// unregistered by what an earlier activation of this turn did.
bool EpollEventDispatcher::activate(int fd, QSocketNotifier* Watch::*slot) {
    const auto found = watches_.find(fd);
    if (found == watches_.end() || found->second.*slot == nullptr) {
        return false;
    }
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(found->second.*slot, &event);
    return true;
}

// Takes the wake-up and, unless `notifiers` is false (the lines then stay ready for the next
// turn), activates the notifiers of the ready descriptors.
int EpollEventDispatcher::activateNotifiers(int ready, bool notifiers) {
    int activated = 0;
    // When epoll_wait returns -1, as when a signal cuts it short, no round is run and the timers
    // still get their turn.
    for (int i = 0; i < ready; ++i) {
        const int fd = events_[static_cast<size_t>(i)].data.fd;
        const uint32_t what = events_[static_cast<size_t>(i)].events;
        if (fd == wakeFd_) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
            // Cleared after the read. In the other order, a write falling between the two would be
            // swallowed with the flag left true, and no later wakeUp() would write. An event
            // posted just before the clearing is delivered at the start of the next turn.
            wakeUps_ = false;
            continue;
        }
        if (!notifiers) {
            continue;
        }
        // epoll reports hang-ups and errors unasked. They count as readable, so that the reader
        // meets the end or the error in its own read.
        if ((what & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
            activated += activate(fd, &Watch::read) ? 1 : 0;
        }
        if ((what & (EPOLLOUT | EPOLLERR)) != 0) {
            activated += activate(fd, &Watch::write) ? 1 : 0;
        }
        if ((what & EPOLLPRI) != 0) {
            activated += activate(fd, &Watch::exception) ? 1 : 0;
        }
    }
    return activated;
}

// The timers due now, each once: a timer started by one of them waits for the next turn, and
// one whose event is still being handled is not fired again from within it.
int EpollEventDispatcher::activateTimers() {
    const Clock::time_point now = Clock::now();
    // Copied out because the handlers may add, remove or reschedule timers. Each id is checked
    // again before it fires.
    std::vector<int> due;
    for (auto it = byDue_.begin(); it != byDue_.end() && it->first <= now; ++it) {
        due.push_back(it->second);
    }
    int activated = 0;
    for (const int id : due) {
        auto found = timers_.find(id);
        if (found == timers_.end() || found->second.firing || found->second.due->first > now) {
            continue;
        }
        Timer& timer = found->second;
        // The next time it falls due, past now, as Qt keeps a periodic timer's rhythm.
        const auto interval = std::chrono::milliseconds(std::max<qint64>(timer.interval, 0));
        // With an interval of 100 and a due time of 1000, firing at 1030 gives 1100; firing at
        // 1250 finds 1100 already past and gives 1350, so missed beats are not made up.
        auto next = timer.due->first + interval;
        if (next <= now) {
            next = now + interval;
        }
        schedule(id, timer, next);
        timer.firing = true;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(timer.object, &event);
        ++activated;
        // Looked up anew, since the handler may have unregistered the timer and left the reference
        // dangling.
        found = timers_.find(id);
        if (found != timers_.end()) {
            found->second.firing = false;
        }
    }
    return activated;
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    interrupted_ = false;
    emit awake();
    QCoreApplication::sendPostedEvents();
    const bool canWait = (flags & QEventLoop::WaitForMoreEvents) != 0 && !interrupted_;
    if (canWait) {
        emit aboutToBlock();
    }
    // Asked again because a slot of aboutToBlock may have interrupted the loop too.
    if (interrupted_) {
        return false;
    }
    const bool timers = (flags & QEventLoop::X11ExcludeTimers) == 0;
    // With timers excluded, a waiting turn has no time limit, as a due timer could not be fired
    // anyway. A wakeUp() made since the posted events were sent has left the eventfd readable, so
    // the wait ends at once.
    const int ready = ::epoll_wait(epoll_, events_.data(), static_cast<int>(events_.size()),
                                   timers ? waitMs(canWait) : (canWait ? -1 : 0));
    int activated = activateNotifiers(ready, (flags & QEventLoop::ExcludeSocketNotifiers) == 0);
    if (timers) {
        activated += activateTimers();
    }
    return activated > 0;
}

}  // namespace tarvik
