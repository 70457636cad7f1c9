/*
 * Tests the messages for serial ports that fail to open or get lost, and the names and
 * descriptions under which ports are listed. The messages are checked twice: built directly from a
 * failure value, and as returned by real QtSerialPort::open calls, where an empty string means
 * success. A pseudo-terminal takes the place of a serial device and a temporary directory that of
 * /dev, so no adapter has to be plugged in.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>

#include "platform/port_error_text.h"
#include "platform/port_list.h"
#include "platform/qt_serial_port.h"

namespace tarvik {
namespace {

TEST(PortErrorTextTest, EveryFailureNamesThePortAndWhatToDo) {
    // Each entry is only a fragment of the message, so the wording around it may change without
    // breaking the test.
    const struct {
        PortFailure failure;
        const char* says;
    } cases[] = {
        {PortFailure::NoSuchPort, "ne postoji. Da li je adapter prikljucen?"},
        {PortFailure::NoPermission, "sudo usermod -aG dialout $USER"},
        {PortFailure::Busy, "koristi ga drugi program"},
        {PortFailure::NotSerial, "nije serijski port"},
        {PortFailure::Other, "Input/output error"},
    };
    for (const auto& c : cases) {
        // The same system error text goes in with each failure, but only the row for Other expects
        // to find it in the message.
        const QString text = portErrorText(QStringLiteral(" /dev/ttyUSB3 "), c.failure,
                                           QStringLiteral("Input/output error"));
        EXPECT_TRUE(text.contains(QStringLiteral("/dev/ttyUSB3"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    }
    // Kept out of the table because there is no port name to look for. The system error passed
    // along is what opening a directory gives.
    EXPECT_TRUE(portErrorText(QString(), PortFailure::NoName, QStringLiteral("Is a directory"))
                    .contains(QStringLiteral("Port nije izabran")));
    EXPECT_TRUE(
        portLostText(QStringLiteral("/dev/ttyUSB0")).contains(QStringLiteral("/dev/ttyUSB0")));
}

// A bare name gets the /dev/ prefix, while an absolute path is kept and only loses the spaces
// around it.
TEST(PortErrorTextTest, NamesResolveAsQtOpensThem) {
    EXPECT_EQ(portSystemPath(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(portSystemPath(QStringLiteral(" /dev/serial/by-id/usb-x ")),
              QStringLiteral("/dev/serial/by-id/usb-x"));
    // An empty name gives the directory and not an empty string, so a missing name can't be
    // recognised from the resolved path.
    EXPECT_EQ(portSystemPath(QString()), QStringLiteral("/dev/"));
}

// What a real open of each kind of wrong name reports.
TEST(PortErrorTextTest, OpeningAWrongNameSaysWhatIsWrong) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    // Opening for writing creates the file, which then exists but is no terminal.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Covers names that are empty or blank, missing, a directory, a regular file and a character
    // device that is not a terminal. The bare ttyNOSUCH7 must appear in the message as typed,
    // without the /dev/ prefix.
    const struct {
        QString name;
        const char* says;
    } cases[] = {
        {QString(), "Port nije izabran"},
        {QStringLiteral("   "), "Port nije izabran"},
        {dir.filePath(QStringLiteral("ttyUSB9")), "ne postoji"},
        {QStringLiteral("ttyNOSUCH7"), "Port ttyNOSUCH7 ne postoji"},
        {dir.path(), "nije serijski port"},
        {plain.fileName(), "nije serijski port"},
        {QStringLiteral("/dev/null"), "nije serijski port"},
    };
    // Each name gets a fresh port, so no state from an earlier failure can reach the next case.
    for (const auto& c : cases) {
        QtSerialPort port;
        const QString text = port.open(c.name);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says)))
            << c.name.toStdString() << ": " << text.toStdString();
        EXPECT_FALSE(port.isOpen());
    }
}

TEST(PortErrorTextTest, APortAnotherProgramHoldsIsBusy) {
    // Both ends stay open until the end of the test, so that the terminal's path remains usable
    // for the two ports.
    int master = -1;
    int slave = -1;
    // openpty writes the name without knowing the buffer's size, so the buffer has to be generous.
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString path = QString::fromLocal8Bit(name);
    QtSerialPort first;
    ASSERT_EQ(first.open(path), QString());
    QtSerialPort second;
    // Both ports live in the same process, so the refusal must also work between two objects of
    // one program.
    const QString text = second.open(path);
    EXPECT_TRUE(text.contains(QStringLiteral("je zauzet"))) << text.toStdString();
    EXPECT_TRUE(text.contains(path));
    first.close();
    ::close(slave);
    ::close(master);
}

// byIdName gets the folder as an argument, which lets an ordinary file and a link in a temporary
// directory play the device and its stable name.
TEST(PortListTest, AUsbAdapterIsListedUnderItsStableName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile node(device);
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    QDir(dir.path()).mkdir(QStringLiteral("by-id"));
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    const QString link = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The target is relative to the folder holding the link, as in the links udev makes, so
    // byIdName has to resolve it before comparing it with the device.
    ASSERT_TRUE(QFile::link(QStringLiteral("../ttyUSB0"), link));

    EXPECT_EQ(byIdName(device, byId), link);
    // A device that no link points to and a folder that doesn't exist both give an empty name, not
    // an error.
    EXPECT_EQ(byIdName(dir.filePath(QStringLiteral("ttyS0")), byId), QString());
    EXPECT_EQ(byIdName(device, dir.filePath(QStringLiteral("none"))), QString());
}

// The maker is put before the product unless the product already begins with it. When either one
// is empty, the other stands alone without a stray space.
TEST(PortListTest, DescriptionsNameMakerAndProductOnce) {
    EXPECT_EQ(portDescription(QStringLiteral("FTDI"), QStringLiteral("FT232R USB UART")),
              QStringLiteral("FTDI FT232R USB UART"));
    EXPECT_EQ(portDescription(QStringLiteral("Prolific"), QStringLiteral("Prolific USB-Serial")),
              QStringLiteral("Prolific USB-Serial"));
    EXPECT_EQ(portDescription(QString(), QStringLiteral("USB2.0-Serial")),
              QStringLiteral("USB2.0-Serial"));
    EXPECT_EQ(portDescription(QStringLiteral("QinHeng"), QString()), QStringLiteral("QinHeng"));
    EXPECT_EQ(portDescription(QString(), QString()), QString());
}

}  // namespace
}  // namespace tarvik
