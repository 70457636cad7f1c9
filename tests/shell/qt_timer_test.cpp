#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <QTimer>

#include "platform/qt_timer.h"

namespace tarvik {
namespace {

TEST(QtTimerTest, EnablingARunningTimerDoesNotRestartItsPeriod) {
    QtTimerFactory factory;
    std::unique_ptr<Timer> probe = factory.createTimer();
    std::unique_ptr<Timer> reference = factory.createTimer();
    QStringList order;
    probe->setInterval(400);
    reference->setInterval(600);
    probe->onTick = [&] {
        order << QStringLiteral("probe");
        probe->disable();
    };
    reference->onTick = [&] {
        order << QStringLiteral("reference");
        reference->disable();
    };
    probe->enable();
    reference->enable();
    // Enabled again midway: a restart would move its tick from 400 ms to 700 ms, behind the
    // reference at 600 ms.
    QTimer::singleShot(300, [&] { probe->enable(); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (QStringList{QStringLiteral("probe"), QStringLiteral("reference")}));
}

TEST(QtTimerTest, RepeatsUntilDisabled) {
    QtTimerFactory factory;
    std::unique_ptr<Timer> timer = factory.createTimer();
    timer->setInterval(10);
    EXPECT_EQ(timer->interval(), 10);
    int ticks = 0;
    timer->onTick = [&] {
        if (++ticks == 3) {
            timer->disable();
        }
    };
    EXPECT_FALSE(timer->isEnabled());
    timer->enable();
    EXPECT_TRUE(timer->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    EXPECT_FALSE(timer->isEnabled());
    QTest::qWait(50);
    EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace tarvik
