// The fleet inventory as an administrator writes it: the lines taken, the lines refused with
// their file and line number, printers named twice, and files that are not inventories.
#include "cli/fleet_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarvik::testing {
namespace {

using cli::parseFleet;
using cli::Printer;

// Passed to parseFleet as the inventory's folder, from which a relative port such as veze/bus17 is
// resolved.
const QString Folder = QStringLiteral("/srv/vozni-park");

// A line splits at runs of blanks or tabs into name and port; whatever follows is the note,
// trimmed at its ends but unchanged inside.
TEST(FleetFile, GoodLinesGiveTheNamePortAndNote) {
    // Exactly the longest name allowed; the next test shows that 65 characters are refused.
    const QByteArray name64(64, 'a');
    // A port without a slash is kept as a bare device name, while one with a slash that is not
    // absolute gets the folder in front. A # starts a comment only at the beginning of a line, so
    // later in the line it belongs to the note. The carriage return of a Windows line end is
    // removed before the note is taken.
    const struct {
        const char* what;
        QByteArray line;
        QString name;
        QString port;
        QString note;
    } cases[] = {
        {"no note", "bus17 /dev/ttyUSB0", "bus17", "/dev/ttyUSB0", ""},
        {"tabs, a note with commas and trailing blanks",
         "bus17\t/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\tIkarbus, "
         "linija 7 \t ",
         "bus17", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "Ikarbus, linija 7"},
        {"blanks before the name, inner blanks of the note kept",
         "   B-17_a.2   tcp://10.0.0.5:4001   prednji  stampac", "B-17_a.2", "tcp://10.0.0.5:4001",
         "prednji  stampac"},
        {"a bare device name", "17 ttyUSB1", "17", "ttyUSB1", ""},
        {"a relative path, from the inventory's folder; a # later in the line is note",
         "bus17 veze/bus17 # linija #7", "bus17", Folder + "/veze/bus17", "# linija #7"},
        {"a note in Serbian letters", "bus17 /dev/ttyS0 Šabac – Čačak", "bus17", "/dev/ttyS0",
         QStringLiteral("Šabac – Čačak")},
        {"a Windows line end", "bus17 /dev/ttyS0 kraj\r", "bus17", "/dev/ttyS0", "kraj"},
        {"the longest name", name64 + " /dev/ttyS0", QString::fromLatin1(name64), "/dev/ttyS0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Printer> printers;
        // The comment and the blank line put the tested line third, so the origin "fleet:3" shows
        // that skipped lines are still counted.
        const QByteArray text = "# vozni park\n\n" + c.line + "\n";
        // parseFleet returns the error text, so an empty string means success.
        ASSERT_EQ(parseFleet(text, QStringLiteral("fleet"), Folder, printers), QString());
        ASSERT_EQ(printers.size(), 1);
        EXPECT_EQ(printers[0].label, c.name);
        EXPECT_EQ(printers[0].port, c.port);
        EXPECT_EQ(printers[0].note, c.note);
        EXPECT_EQ(printers[0].origin, QStringLiteral("fleet:3"));
    }
}

TEST(FleetFile, ABadLineIsNamedByFileAndLine) {
    // The `says` column holds a piece of the message, enough to tell which rule refused the line.
    // A carriage return is accepted at the line's end but is a control character inside it. The
    // letter after "autobus" is valid UTF-8 and would be fine in a note, but names are limited to
    // a small ASCII set.
    const struct {
        const char* what;
        QByteArray line;
        const char* says;
    } cases[] = {
        {"a name without a port", "bus17", "posle imena bus17 nedostaje port"},
        {"a name without a port, blanks after it", "bus17 \t ", "nedostaje port"},
        {"a slash in the name", "bus/17 /dev/ttyS0", "samo slova A-Z i a-z, cifre"},
        {"a letter outside A-Z", "autobus\xC4\x8D /dev/ttyS0", "samo slova"},
        {"a dollar sign", "bus$HOME /dev/ttyS0", "samo slova"},
        {"a name starting with a dot", ".bus17 /dev/ttyS0", "ne sme da pocne sa '.' ili '-'"},
        {"a name starting with a dash", "-bus17 /dev/ttyS0", "ne sme da pocne"},
        {"the name .. ", ".. /dev/ttyS0", "ne sme da pocne"},
        {"a name too long", QByteArray(65, 'a') + " /dev/ttyS0", "duze od 64 znakova"},
        {"tcp without a port number", "bus17 tcp://10.0.0.5", "tcp://HOST:PORT"},
        {"tcp with a path", "bus17 tcp://10.0.0.5:4001/x", "tcp://HOST:PORT"},
        {"a folder for a port", "bus17 /dev/", "ne imenuje uredjaj"},
        {"a control character", "bus17 /dev/ttyS0 linija\x01", "kontrolni znak 0x01"},
        {"a carriage return inside", "bus17 /dev/ttyS0\rbus18", "kontrolni znak 0x0d"},
        {"not UTF-8", "bus17 /dev/ttyS0 \xC8\xE0\xEA", "nije ispravan UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts with one entry, and the faulty line stands between two good ones. On an
        // error the list must come back as it was, neither cleared nor extended with the good line
        // read first.
        QList<Printer> printers{{"kept", "kept", "", ""}};
        const QByteArray text = "bus1 /dev/ttyUSB9\n" + c.line + "\nbus2 /dev/ttyUSB8\n";
        const QString error = parseFleet(text, QStringLiteral("/etc/fleet"), Folder, printers);
        EXPECT_TRUE(error.startsWith(QStringLiteral("/etc/fleet:2: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        // The message has to fit on one line, even when the faulty text contains control
        // characters.
        EXPECT_EQ(error.count(QLatin1Char('\n')), 0);
        ASSERT_EQ(printers.size(), 1) << "nothing is taken from a faulty inventory";
        EXPECT_EQ(printers[0].label, QStringLiteral("kept"));
    }
}

// Two lines clash if their names match regardless of letter case, or if their ports lead to the
// same device. Ports are compared after resolving links and bare names, because the same printer
// can be written in several ways.
TEST(FleetFile, APrinterNamedTwiceIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile(dir.filePath("ttyPRN")).open(QIODevice::WriteOnly));
    // An ordinary file serves as the device, since the comparison depends on where the paths lead
    // and not on what is there.
    ASSERT_TRUE(QFile::link(dir.filePath("ttyPRN"), dir.filePath("bus17")));
    const struct {
        const char* what;
        QByteArray text;
        const char* says;
    } cases[] = {
        {"one name twice", "bus17 /dev/ttyS0\nbus18 /dev/ttyS1\nbus17 /dev/ttyS2\n",
         "fleet:3: ime bus17 je vec dato u redu 1"},
        {"one name twice, letter case aside", "Bus17 /dev/ttyS0\nBUS17 /dev/ttyS1\n",
         "fleet:2: ime BUS17 je vec dato u redu 1"},
        {"one port twice", "bus17 /dev/ttyS0\n# komentar\nbus18 /dev/ttyS0\n",
         "fleet:1 i fleet:3 su isti uredjaj (/dev/ttyS0)"},
        {"a bare name and its device path", "bus17 ttyS0\nbus18 /dev/ttyS0\n",
         "fleet:1 i fleet:2 su isti uredjaj"},
        {"a link and its target", "bus17 ./bus17\nbus18 ./ttyPRN\n",
         "fleet:1 i fleet:2 su isti uredjaj"},
        {"one server port, host in other letters", "a tcp://Server:4001\nb tcp://server:4001\n",
         "fleet:1 i fleet:2 su isti uredjaj (tcp://server:4001)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Printer> printers;
        const QString error = parseFleet(c.text, QStringLiteral("fleet"), dir.path(), printers);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(printers.isEmpty());
    }
    // Two ports of one server, and two printers in the order of their lines.
    QList<Printer> printers;
    // The port number is part of a server printer's identity, so one host may appear twice. The
    // result keeps the order of the lines and is not sorted: b stays before a.
    EXPECT_EQ(parseFleet("b tcp://server:4001\na tcp://server:4002\n", QStringLiteral("fleet"),
                         dir.path(), printers),
              QString());
    ASSERT_EQ(printers.size(), 2);
    EXPECT_EQ(printers[0].label, QStringLiteral("b"));
    EXPECT_EQ(printers[1].origin, QStringLiteral("fleet:2"));
}

TEST(FleetFile, WhatIsNotAnInventoryIsRefused) {
    QTemporaryDir dir;
    // Creates a file in the temporary folder and returns its full path, so the table below can
    // call it in place. The file is closed, and its bytes written out, when `file` goes out of
    // scope.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The large file is one byte over the limit and consists of a single comment line. If the size
    // were not checked first, it would be reported as having no printers, so the message proves
    // which check came first.
    const struct {
        const char* what;
        QString path;
        const char* says;
    } cases[] = {
        {"no file", dir.filePath("none"), "fajl ne postoji"},
        {"a folder", dir.path(), "folder"},
        {"empty", write("empty", ""), "u inventaru nije naveden nijedan stampac"},
        {"comments only", write("comments", "# bus17 /dev/ttyS0\n\n   # \n"), "nijedan stampac"},
        {"above 1 MiB", write("large", QByteArray(cli::MaxFleetBytes + 1, '#')),
         "inventar je veci od 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Printer> printers;
        const QString error = cli::readFleet(c.path, printers);
        // These errors concern the whole file, so the path is followed directly by the message,
        // without a line number.
        EXPECT_TRUE(error.startsWith(c.path + QStringLiteral(": "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
    // A relative port is taken from the inventory's folder, wherever the program runs.
    QList<Printer> printers;
    const QString path = write("fleet", "bus17 veze/bus17\n");
    ASSERT_EQ(cli::readFleet(path, printers), QString());
    ASSERT_EQ(printers.size(), 1);
    EXPECT_EQ(printers[0].port, QDir(dir.path()).filePath("veze/bus17"));
    // The origin repeats the path exactly as it was given to readFleet, followed by the line
    // number.
    EXPECT_EQ(printers[0].origin, path + QStringLiteral(":1"));
}

// Reads the example inventory itself, so the sample given to administrators cannot drift away from
// what the parser accepts.
TEST(FleetFile, TheInstalledExampleIsAnInventory) {
    QList<Printer> printers;
    ASSERT_EQ(cli::readFleet(QStringLiteral(TARVIK_FLEET_EXAMPLE), printers), QString());
    QStringList names;
    for (const Printer& p : printers) {
        names << p.label;
    }
    // Compares names and order exactly, so adding, renaming or moving a printer in the example
    // means changing this list as well.
    EXPECT_EQ(names, QStringList({"bus-101", "bus-102", "bus-117", "kombi.3"}));
    EXPECT_EQ(printers[0].note, QStringLiteral("Ikarbus IK-112, linija 7"));
    EXPECT_EQ(printers[2].port, QStringLiteral("tcp://10.20.0.117:4001"));
}

// Because the name becomes part of a file name, printerNameProblem returns an empty string only
// for names that can be used there unchanged, and otherwise says what is wrong.
TEST(FleetFile, NamesThatGoIntoFileNames) {
    // Dots, dashes and underscores are fine inside a name, and "x.." shows that even two dots at
    // the end are accepted.
    for (const char* good : {"a", "bus17", "B-17", "7", "_x", "a.b-c_d", "x.."}) {
        EXPECT_EQ(cli::printerNameProblem(QLatin1String(good)), QString()) << good;
    }
    // "." and ".." mean folders, a leading dot hides a file, a leading dash reads like an option
    // on a command line, and a slash would point into another folder. The empty name is refused as
    // well.
    for (const char* bad :
         {"", ".", "..", ".hidden", "-rf", "a/b", "a b", "a*", "a%p", "a:b", "a\\b", "a~"}) {
        EXPECT_NE(cli::printerNameProblem(QLatin1String(bad)), QString()) << bad;
    }
}

}  // namespace
}  // namespace tarvik::testing
