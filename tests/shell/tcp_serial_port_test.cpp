#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "platform/any_serial_port.h"

namespace tarvik {
namespace {

// A serial device server in raw mode, played by the test.
class DeviceServer {
  public:
    // With no port given the system picks a free one, and name() reads it back.
    DeviceServer() { server_.listen(QHostAddress::LocalHost); }
    QString name() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(server_.serverPort()); }
    // The connection the port made, once it is there.
    QTcpSocket* connection() {
        // The connection is kept for later calls until drop() forgets it; if none arrives within
        // three seconds the result is null.
        if (!socket_ && QTest::qWaitFor([&] { return server_.hasPendingConnections(); }, 3000)) {
            socket_ = server_.nextPendingConnection();
        }
        return socket_;
    }
    void drop() {
        // Needs a connection() that returned a socket first. Clearing the pointer lets the next
        // connection() pick up the port's new connection.
        socket_->abort();
        socket_ = nullptr;
    }

  private:
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
};

TEST(TcpSerialPortTest, CarriesBytesReportsADroppedLineOnceAndConnectsAgain) {
    DeviceServer device;
    AnySerialPort port;
    QByteArray received;
    QStringList lost;
    port.onReceive = [&](int) { received += port.readAll(); };
    port.onLost = [&](const QString& error) { lost << error; };

    ASSERT_EQ(port.open(device.name()), QString());
    ASSERT_TRUE(port.isOpen());
    QTcpSocket* line = device.connection();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(port.write(QByteArray::fromHex("5f3001010d")), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->bytesAvailable() >= 5; }, 3000));
    EXPECT_EQ(line->readAll(), QByteArray::fromHex("5f3001010d"));
    line->write(QByteArray::fromHex("5f10000d"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 4; }, 3000));
    EXPECT_EQ(received, QByteArray::fromHex("5f10000d"));

    // The server drops the connection in the middle of a reply.
    line->write(QByteArray::fromHex("5f3027"));
    // abort() throws away what is still in the socket's write buffer, so the partial reply is
    // pushed out before the drop.
    line->flush();
    device.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 3000));
    // A second report would already be queued behind the first.
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, QStringList{QStringLiteral("Veza sa portom je prekinuta.")});
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("x").isEmpty());

    // The next open connects again.
    ASSERT_EQ(port.open(device.name()), QString());
    ASSERT_NE(device.connection(), nullptr);
    EXPECT_EQ(port.write(QByteArray::fromHex("5f10000d")), QString());
    port.close();
    // Still the one report from the drop: closing the port oneself is not a lost line.
    EXPECT_EQ(lost.size(), 1);
}

TEST(TcpSerialPortTest, BadNamesAndRefusedConnectionsAreReportedAsText) {
    AnySerialPort port;
    // In turn: nothing after the scheme, no port, port 0, and a path after the port. The error has
    // to show the expected form.
    for (const char* name : {"tcp://", "tcp://127.0.0.1", "tcp://127.0.0.1:0", "tcp://host:1/x"}) {
        EXPECT_TRUE(
            port.open(QString::fromLatin1(name)).contains(QStringLiteral("tcp://HOST:PORT")))
            << name;
    }
    // Listening and closing again yields a port number that was free a moment ago, so the
    // connection should be refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 unused = closed.serverPort();
    closed.close();
    EXPECT_FALSE(port.open(QStringLiteral("tcp://127.0.0.1:%1").arg(unused)).isEmpty());
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace tarvik
