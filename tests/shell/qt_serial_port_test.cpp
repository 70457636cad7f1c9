#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QTest>
#include <cerrno>

#include "platform/qt_serial_port.h"

namespace tarvik {
namespace {

// A pseudo-terminal pair: the test plays the printer on the master side.
class PtyPair {
  public:
    PtyPair() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = QString::fromLocal8Bit(name);
            termios raw{};
            tcgetattr(slave_, &raw);
            cfmakeraw(&raw);
            tcsetattr(slave_, TCSANOW, &raw);
        }
    }
    ~PtyPair() {
        closeMaster();
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }
    // The test's own slave descriptor keeps the line up between opens; drop it to let the
    // port be the only user.
    void closeSlave() {
        if (slave_ >= 0) {
            ::close(slave_);
            slave_ = -1;
        }
    }
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }
    bool ok() const { return master_ >= 0; }
    const QString& path() const { return path_; }
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())),
                  bytes.size());
    }
    // Everything the port wrote, waiting up to `timeoutMs` for `count` bytes.
    QByteArray receive(int count, int timeoutMs = 1000) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                char buffer[4096];
                for (;;) {
                    fd_set set;
                    FD_ZERO(&set);
                    FD_SET(master_, &set);
                    timeval none{0, 0};
                    if (select(master_ + 1, &set, nullptr, nullptr, &none) <= 0) {
                        break;
                    }
                    const ssize_t n = ::read(master_, buffer, sizeof buffer);
                    if (n <= 0) {
                        break;
                    }
                    got.append(buffer, static_cast<int>(n));
                }
                return got.size() >= count;
            },
            timeoutMs);
        return got;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

TEST(QtSerialPortTest, OpensATypedDevicePathAndCarriesBytesBothWays) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QtSerialPort port;
    QByteArray received;
    port.onReceive = [&](int count) {
        EXPECT_GT(count, 0);
        received += port.readAll();
    };
    ASSERT_EQ(port.open(pty.path()), QString());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.device().baudRate(), 57600);
    EXPECT_EQ(port.device().flowControl(), QSerialPort::NoFlowControl);

    const QByteArray request = QByteArray::fromHex("5f3001010d");
    EXPECT_EQ(port.write(request), QString());
    EXPECT_EQ(pty.receive(request.size()), request);

    const QByteArray reply = QByteArray::fromHex("5f000241540d");
    pty.send(reply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= reply.size(); }, 2000));
    EXPECT_EQ(received, reply);
}

TEST(QtSerialPortTest, ARequestWrittenJustBeforeClosingStillGoesOut) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QtSerialPort port;
    ASSERT_EQ(port.open(pty.path()), QString());
    const QByteArray leave = QByteArray::fromHex("5f10000d");
    EXPECT_EQ(port.write(leave), QString());
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(pty.receive(leave.size()), leave);
}

TEST(QtSerialPortTest, FailuresAreReportedAsText) {
    QtSerialPort port;
    EXPECT_FALSE(port.open(QStringLiteral("/dev/tarvik-no-such-port")).isEmpty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write(QByteArray("x")).isEmpty());
}

// The other end going away (an unplugged adapter, a closed pseudo-terminal) is reported once,
// outside any other handler, and the port is closed so it stops signalling.
TEST(QtSerialPortTest, AVanishedLineIsReportedOnceAndClosesThePort) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QtSerialPort port;
    ASSERT_EQ(port.open(pty.path()), QString());
    pty.closeSlave();
    QStringList lost;
    bool inReceive = false;
    port.onReceive = [&](int) {
        inReceive = true;
        port.readAll();
        inReceive = false;
    };
    port.onLost = [&](const QString& error) {
        EXPECT_FALSE(inReceive);
        lost << error;
    };
    pty.closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(lost.front().isEmpty());
    EXPECT_FALSE(port.isOpen());
}

// A line that is slower than the writes (a full pseudo-terminal or adapter buffer) is no lost
// line: the port waits and writes the rest once the other end reads again.
TEST(QtSerialPortTest, AFullOutputBufferWaitsAndWritesTheRest) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QtSerialPort port;
    ASSERT_EQ(port.open(pty.path()), QString());
    QStringList lost;
    port.onLost = [&](const QString& error) { lost << error; };
    QByteArray sent;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray frame = QByteArray(259, static_cast<char>(i)) + '\r';
        sent += frame;
        ASSERT_EQ(port.write(frame), QString()) << i;
    }
    QTest::qWait(100);
    const QByteArray got = pty.receive(static_cast<int>(sent.size()), 10000);
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_EQ(got, sent);
}

}  // namespace
}  // namespace tarvik
