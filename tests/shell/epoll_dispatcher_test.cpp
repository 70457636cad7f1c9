// The command line's epoll event loop, installed as the program installs it, under real Qt
// timers, sockets, pseudo-terminals and events posted from other threads; and the lines' low-water
// marks, which hold the read event back until a frame can be whole.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <thread>

#include "platform/any_serial_port.h"
#include "platform/epoll_dispatcher.h"

namespace tarvik {
namespace {

constexpr int WaitMs = 5000;

TEST(EpollDispatcher, TimersFireInTheOrderTheyFallDueAndAStoppedOneNever) {
    std::vector<int> fired;
    std::vector<std::unique_ptr<QTimer>> timers;
    for (const int ms : {30, 10, 20, 15}) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(ms);
        QObject::connect(timer.get(), &QTimer::timeout, [&fired, ms] { fired.push_back(ms); });
        timer->start();
        timers.push_back(std::move(timer));
    }
    timers[3]->stop();
    int ticks = 0;
    QTimer periodic;
    periodic.setInterval(5);
    QObject::connect(&periodic, &QTimer::timeout, [&] {
        if (++ticks == 4) {
            periodic.stop();
        }
    });
    periodic.start();
    EXPECT_GE(periodic.remainingTime(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() == 3 && ticks == 4; }, WaitMs));
    QTest::qWait(40);
    EXPECT_EQ(fired, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(periodic.remainingTime(), -1);
}

// The loop sleeps with nothing to do; an event posted from another thread (a store ending)
// wakes it.
TEST(EpollDispatcher, AnEventPostedFromAnotherThreadWakesTheLoop) {
    QEventLoop loop;
    QObject context;
    bool ran = false;
    std::thread store([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QMetaObject::invokeMethod(
            &context,
            [&] {
                ran = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(WaitMs);
    loop.exec();
    store.join();
    EXPECT_TRUE(ran);
}

// Two lines ready in one turn, the first of which closes the second: the closed one is not
// activated, and the loop goes on serving the first.
TEST(EpollDispatcher, ALineClosedWithinATurnIsNotActivated) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket first;
    auto second = std::make_unique<QTcpSocket>();
    first.connectToHost(QHostAddress::LocalHost, server.serverPort());
    second->connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(first.waitForConnected(WaitMs) && second->waitForConnected(WaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, WaitMs));
    QTcpSocket* toFirst = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, WaitMs));
    QTcpSocket* toSecond = server.nextPendingConnection();
    int firstReads = 0;
    int secondReads = 0;
    QObject::connect(&first, &QTcpSocket::readyRead, [&] {
        ++firstReads;
        first.readAll();
        second.reset();
    });
    QObject::connect(second.get(), &QTcpSocket::readyRead, [&] { ++secondReads; });
    toSecond->write("2");
    toFirst->write("1");
    toSecond->flush();
    toFirst->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstReads > 0; }, WaitMs));
    EXPECT_LE(secondReads, 1) << "activated at most before the first line closed it";
    toFirst->write("again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstReads > 1; }, WaitMs));
}

// Over tcp://: with the mark at the rest of a frame, its first piece waits with the system and
// the read event comes once with the whole frame; a read outside the event takes the bytes kept
// back. A dropped connection is noticed whatever the mark.
TEST(EpollDispatcher, ATcpLineTellsOfAFrameWhenItCanBeWhole) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    AnySerialPort port;
    int events = 0;
    QByteArray received;
    bool lost = false;
    port.onReceive = [&](int) {
        ++events;
        received += port.readAll();
    };
    port.onLost = [&](const QString&) { lost = true; };
    ASSERT_EQ(port.open(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort())), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, WaitMs));
    QTcpSocket* device = server.nextPendingConnection();

    port.awaitBytes(10);
    device->write(QByteArray::fromHex("5f300601"));
    device->flush();
    QTest::qWait(50);
    EXPECT_EQ(events, 0);
    device->write(QByteArray::fromHex("020304050d0d"));
    device->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events > 0; }, WaitMs));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(received, QByteArray::fromHex("5f300601020304050d0d"));

    device->write(QByteArray::fromHex("5f60"));
    device->flush();
    QByteArray kept;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(kept = port.readAll()).isEmpty(); }, WaitMs));
    EXPECT_EQ(kept, QByteArray::fromHex("5f60"));
    EXPECT_EQ(events, 1);

    device->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost; }, WaitMs));
}

// On a pseudo-terminal, VMIN does for the line what the socket's mark does.
TEST(EpollDispatcher, ATtyTellsOfAFrameWhenItCanBeWhole) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    AnySerialPort port;
    int events = 0;
    QByteArray received;
    port.onReceive = [&](int) {
        ++events;
        received += port.readAll();
    };
    ASSERT_EQ(port.open(QString::fromLocal8Bit(name)), QString());
    ::close(slave);
    port.awaitBytes(6);
    const QByteArray refusal = QByteArray::fromHex("5ff50254410d");
    ASSERT_EQ(::write(master, refusal.constData(), 2), 2);
    QTest::qWait(50);
    EXPECT_EQ(events, 0);
    ASSERT_EQ(::write(master, refusal.constData() + 2, 4), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events > 0; }, WaitMs));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(received, refusal);
    port.awaitBytes(1);
    ASSERT_EQ(::write(master, "\x5f", 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events > 1; }, WaitMs));
    port.close();
    ::close(master);
}

}  // namespace
}  // namespace tarvik

int main(int argc, char* argv[]) {
    QCoreApplication::setEventDispatcher(new tarvik::EpollEventDispatcher);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
