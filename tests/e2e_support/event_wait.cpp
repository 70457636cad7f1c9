/*
 * Polls a condition every 2 ms from a timer inside a local event loop, after one immediate test
 * that avoids the loop.
 */
#include "tests/e2e_support/event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tarvik::testing {

bool waitForCondition(const std::function<bool()>& condition, int timeoutMs) {
    if (condition()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    poll.start(2);
    loop.exec();
    // Tested afresh, because the loop also quits on timeout.
    return condition();
}

}  // namespace tarvik::testing
