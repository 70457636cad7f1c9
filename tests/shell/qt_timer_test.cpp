#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <QTimer>

#include "platform/qt_timer.h"

namespace tarvik {
namespace {

// A probe of 400 ms races a reference of 600 ms. Enabled again midway (at 300 ms), the running
// probe keeps its period and ticks first; disabled and enabled again (the reply timer's restart
// for each request), it starts its whole period anew, ticks at 700 ms behind the reference, and
// its old tick never comes.
TEST(QtTimerTest, EnablingARunningTimerKeepsItsPeriodARestartBeginsANewOne) {
    struct Case {
        const char* midway;
        bool restart;
        QStringList order;
    };
    const Case cases[] = {
        {"enabled again", false, {QStringLiteral("probe"), QStringLiteral("reference")}},
        {"restarted", true, {QStringLiteral("reference"), QStringLiteral("probe")}},
    };
    for (const Case& c : cases) {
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
        QTimer::singleShot(300, [&] {
            if (c.restart) {
                probe->disable();
            }
            probe->enable();
        });

        ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 5000)) << c.midway;
        EXPECT_EQ(order, c.order) << c.midway;
        QTest::qWait(500);
        EXPECT_EQ(order.size(), 2) << c.midway << ": each ticked once";
    }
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
