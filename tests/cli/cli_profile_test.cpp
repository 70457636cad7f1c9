// The profile file against simulated printers: what a printer holds that a write cannot send
// is backed up, restored as the write sends it and diffed without a difference; profiles that
// are wrong are refused before any byte goes to a printer; the file keeps its key order.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>

#include "tests/cli/cli_run.h"
#include "tests/e2e_support/simulator_process.h"

namespace tarvik::testing {
namespace {

// Runs backup, restore and diff on profile files and judges each run by its exit code, its
// messages, the files it leaves and what the simulator recorded. Printer contents go in as text
// records built byte by byte, and after a restore the target's state file is parsed back into
// records to be compared with the expected bytes. Faulty profiles are made from a good backup by
// changing values at key paths. Each test gets its own temporary folder, which holds its profiles,
// state files and logs and goes away with the fixture.
class CliProfileTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A record of the simulator's state file: the text bytes zero-filled to `width`, then `tail`.
QByteArray record(const QByteArray& text, int width, const QByteArray& tail) {
    // The last argument lets leftJustified cut as well as fill: a 33-byte text at width 33 stays
    // whole with no zero after it, and a longer one would lose its end. The tail therefore begins
    // at offset `width` in either case.
    return text.leftJustified(width, '\0', true) + tail;
}

// ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper: the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty bytes and reports no failure of its own.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The simulator's saved records, "company 1" or "tax" to its bytes.
QMap<QString, QByteArray> savedRecords(const QString& path) {
    QMap<QString, QByteArray> records;
    for (const QByteArray& line : readFile(path).split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // The last word is the hex data and the words before it are the key: "company 1 4772"
        // gives "company 1" with two bytes, "tax ca08" gives "tax". Blank lines and lines starting
        // with # are passed over.
        if ((words.size() == 2 || words.size() == 3) && !line.startsWith('#')) {
            records.insert(QString::fromLatin1(words.mid(0, words.size() - 1).join(' ')),
                           QByteArray::fromHex(words.back()));
        }
    }
    return records;
}

// The value at a key path such as "company[3].centred" replaced, or removed when `value` is
// undefined.
QJsonValue edited(const QJsonValue& node, QStringList steps, const QJsonValue& value) {
    // `steps` is a copy, so taking its first entry leaves the caller's list alone. It must hold at
    // least one step, which is why the recursion stops when the rest is empty.
    const QString step = steps.takeFirst();
    if (step.startsWith(QLatin1Char('#'))) {
        QJsonArray rows = node.toArray();
        // Rows are picked by position and not by the number they carry: #3 is index 2. The row
        // must exist, as nothing here extends the array.
        const int i = step.mid(1).toInt() - 1;
        rows[i] = steps.isEmpty() ? value : edited(rows[i], steps, value);
        return rows;
    }
    QJsonObject object = node.toObject();
    if (!steps.isEmpty()) {
        object[step] = edited(object.value(step), steps, value);
    } else if (value.isUndefined()) {
        object.remove(step);
    } else {
        object[step] = value;
    }
    // JSON containers are values, so each level changes its own copy and hands it up. The profile
    // passed in stays as it was and can serve for the next edit.
    return object;
}

QJsonObject edited(const QJsonObject& profile, QString keyPath, const QJsonValue& value) {
    // Makes a row number a step of its own: "tax.rates[1]" becomes "tax.rates.#1", which splits
    // into tax, rates and #1.
    keyPath.replace(QLatin1Char('['), QStringLiteral(".#")).remove(QLatin1Char(']'));
    return edited(QJsonValue(profile), keyPath.split(QLatin1Char('.')), value).toObject();
}

QJsonValue heldBytes(const char* hex) {
    return QJsonObject{{QStringLiteral("bytes"), QLatin1String(hex)}};
}

const QByteArray Line33 = "Gradsko saobracajno preduzece NS!";
const QByteArray Name33 = "Aleksandar Radovanovic-Milosevic2";

// A printer with a 33-byte company line and conductor's name, unused conductor slots 2 and 8
// (an empty name, the password block FF FF FF FF), names with the byte 0xFF, names and
// passwords the window's edits cannot send (a one-character name other than 0xFF, a password
// of one digit, a block with a digit after an 0xF nibble), a company line and an article name
// with a control byte, flag bytes 0xFF, an article with a tax index past the nine letters and a
// rate of 22.50 %; a state file leaves everything else blank.
QByteArray seededState() {
    QByteArray tax(46, '\0');
    for (int i = 0; i < 9; ++i) {
        tax[2 * i] = tax[2 * i + 1] = '\xFF';
    }
    tax[0] = '\xCA';  // 2250
    tax[1] = '\x08';
    tax[27] = 1;
    tax[28] = 1;
    tax[29] = 26;
    tax[33] = 1;
    tax.replace(34, 3, "PDV");
    const QList<std::pair<QByteArray, QByteArray>> entries = {
        {"company 1", record(Line33, 33, QByteArray("\x01\x01\x00\x00\x00", 5))},
        {"company 2", record("Hvala na poverenju!", 33, QByteArray("\x01\x00\x01\x00\x00", 5))},
        {"company 3", record("Pre\x01voz", 33, QByteArray("\xFF\x00\x01\x00\x00", 5))},
        {"logo.flag", "\xFF"},
        {"conductor 1", record(Name33, 33, "\x12\x34\xFF\xFF")},
        {"conductor 3", record("Mil\xFF"
                               "ca",
                               33, "\x45\x67\x89\xFF")},
        {"conductor 4", record("\xFF", 33, "\x11\x11\xFF\xFF")},
        {"conductor 5", record("A", 33, "\x7F\xFF\xFF\xFF")},
        {"conductor 6", record("Ana", 33, "\xF1\xF2\xFF\xFF")},
        {"conductor 7", record(QByteArray(33, '\xFF'), 33, "\xFF\xFF\xFF\xFF")},
        {"conductor 9", record("Administrator", 33, "\x98\x76\x54\x32")},
        {"tax", tax},
        {"article 1",
         record("Karta", 32, QByteArray("\x00\x09\x10\x27\x00\x00", 6)) + QByteArray(9, '\0')},
        {"article 3",
         record("Ka\x01rta", 32, QByteArray("\x00\x04\x64\x00\x00\x00", 6)) + QByteArray(9, '\0')},
    };
    QByteArray text;
    for (const auto& [key, bytes] : entries) {
        text += key + ' ' + bytes.toHex() + '\n';
    }
    return text;
}

TEST_F(CliProfileTest, WhatTheWriteCannotSendIsBackedUpRestoredAsSentAndDiffsClean) {
    writeFile(path("source.state"), seededState());
    SimulatorProcess source({QStringLiteral("--state"), path("source.state")});
    if (!source.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator and its state file";
    }
    ASSERT_EQ(Line33.size(), 33);
    ASSERT_EQ(Name33.size(), 33);

    const CliRun backup = runCli({"--port", source.portName(), "backup", path("p.json")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    // Each value a restore cannot give back as it is, on a line of its own with its row;
    // everything else is given back byte for byte.
    const QStringList notes{QStringLiteral("company[1].text"), QStringLiteral("logo.print"),
                            QStringLiteral("articles[1].tax")};
    for (const QString& row : notes) {
        EXPECT_TRUE(backup.err.contains(row + QStringLiteral(": upis salje")))
            << row.toStdString() << "\n"
            << backup.err.toStdString();
    }
    EXPECT_EQ(backup.err.count(QStringLiteral(": upis salje")), notes.size())
        << backup.err.toStdString();

    // The profile holds what the printer holds.
    const QJsonObject profile = readJson(path("p.json"));
    const auto row = [&profile](const char* part, int i) {
        return profile.value(QLatin1String(part)).toArray()[i].toObject();
    };
    EXPECT_EQ(row("company", 0).value("text").toString().toLatin1(), Line33);
    EXPECT_EQ(row("conductors", 0).value("name").toString().toLatin1(), Name33);
    EXPECT_EQ(row("conductors", 1).value("password"), QJsonValue(""));
    EXPECT_EQ(row("conductors", 2).value("name").toString(), QString::fromUtf8("Milяca"));
    EXPECT_EQ(row("conductors", 3).value("name").toString(), QString::fromUtf8("я"));
    EXPECT_EQ(row("conductors", 4).value("name"), QJsonValue(QJsonObject{{"bytes", "41"}}));
    EXPECT_EQ(row("conductors", 4).value("password"), QJsonValue("7"));
    EXPECT_EQ(row("conductors", 5).value("password"),
              QJsonValue(QJsonObject{{"bytes", "f1f2ffff"}}));
    EXPECT_EQ(row("conductors", 6).value("name").toString(), QString(33, QChar(0x44F)));
    EXPECT_EQ(row("articles", 0).value("tax"), heldBytes("09"));
    EXPECT_EQ(row("articles", 2).value("name"), heldBytes("4b6101727461"));
    EXPECT_EQ(row("company", 2).value("text"), heldBytes("50726501766f7a"));
    EXPECT_EQ(row("company", 2).value("centred"), heldBytes("ff"));
    EXPECT_EQ(row("company", 2).value("footer"), QJsonValue(true));
    EXPECT_EQ(profile.value("logo").toObject().value("print"), heldBytes("ff"));

    // The file keeps the documented key order, one row a line.
    const QString text = QString::fromUtf8(readFile(path("p.json")));
    qsizetype at = -1;
    for (const char* key :
         {"format", "version", "company", "logo", "tax", "articles", "conductors"}) {
        const qsizetype next = text.indexOf(QStringLiteral("\"%1\":").arg(QLatin1String(key)));
        EXPECT_GT(next, at) << key;
        at = next;
    }
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("{\n    \"format\": \"tarvik-ticket-profile\",\n"
                                       "    \"version\": 1,\n")));
    int rows = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('{')) && line.trimmed() != QStringLiteral("{")) {
            ++rows;
            EXPECT_TRUE(line.trimmed().startsWith(QStringLiteral("{ \"number\": ")) ||
                        line.trimmed().startsWith(QStringLiteral("{ \"line\": ")))
                << line.toStdString();
        }
    }
    EXPECT_EQ(rows, 20 + 3000 + 9);

    SimulatorProcess target(
        {QStringLiteral("--blank"), QStringLiteral("--state"), path("target.state")});
    const CliRun restore = runCli({"--port", target.portName(), "restore", path("p.json")});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString() << restore.out.toStdString();
    // The restore says, among its notes, which values it wrote as the write sends them.
    EXPECT_TRUE(restore.err.contains(QStringLiteral("company[1].text: upis salje prvih 32 od 33")))
        << restore.err.toStdString();
    EXPECT_EQ(restore.err.count(QStringLiteral(": upis salje")), notes.size())
        << restore.err.toStdString();

    for (const SimulatorProcess* printer : {&target, &source}) {
        const CliRun diff = runCli({"--port", printer->portName(), "diff", path("p.json")});
        EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString() << diff.err.toStdString();
        EXPECT_TRUE(diff.out.isEmpty()) << diff.out.toStdString();
    }

    // Prices and rates are compared as numbers in hundredths.
    QJsonObject numbers = edited(profile, "tax.rates[1]", "22.5");
    numbers = edited(numbers, "articles[1].price", "100.000");
    numbers = edited(numbers, "articles[2].price", "0");
    writeJson(path("numbers.json"), numbers);
    const CliRun same = runCli({"--port", target.portName(), "diff", path("numbers.json")});
    EXPECT_EQ(same.exitCode, 0) << same.out.toStdString() << same.err.toStdString();
    writeJson(path("other.json"), edited(profile, "tax.rates[1]", "22.51"));
    const CliRun other = runCli({"--port", target.portName(), "diff", path("other.json")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.out.contains(QStringLiteral("tax.rates[1]: \"22.51\" / \"22.50\"")))
        << other.out.toStdString();

    // The blank printer now holds the records as the source printer holds them, but for the
    // 33rd character of company line 1, the logo's flag and article 1's tax index, which the
    // printer takes only as the write sends them.
    target.stop();
    source.stop();
    const QMap<QString, QByteArray> saved = savedRecords(path("target.state"));
    const QMap<QString, QByteArray> held = savedRecords(path("source.state"));
    QStringList keys{QStringLiteral("company 2"), QStringLiteral("company 3"),
                     QStringLiteral("tax")};
    for (int n = 1; n <= 9; ++n) {
        keys << QStringLiteral("conductor %1").arg(n);
    }
    for (const QString& key : keys) {
        ASSERT_TRUE(held.contains(key)) << key.toStdString();
        EXPECT_EQ(saved.value(key).toHex(' '), held.value(key).toHex(' ')) << key.toStdString();
    }
    EXPECT_EQ(saved.value("logo.flag").toHex(), QByteArray("33"));
    for (const char* key : {"article 2", "article 3", "article 3000"}) {
        EXPECT_EQ(saved.value(key).left(38).toHex(' '), held.value(key).left(38).toHex(' ')) << key;
    }
    EXPECT_EQ(held.value("conductor 8").toHex(' '), record({}, 33, "\xFF\xFF\xFF\xFF").toHex(' '));
    EXPECT_EQ(saved.value("company 1").toHex(' '),
              record(Line33.left(32), 33, QByteArray("\x01\x01\x00\x00\x00", 5)).toHex(' '));
    EXPECT_EQ(saved.value("company 2").toHex(' '),
              record("Hvala na poverenju!", 33, QByteArray("\x01\x00\x01\x00\x00", 5)).toHex(' '));
    EXPECT_EQ(saved.value("conductor 1").toHex(' '),
              record(Name33, 33, "\x12\x34\xFF\xFF").toHex(' '));
    EXPECT_EQ(saved.value("conductor 9").toHex(' '),
              record("Administrator", 33, "\x98\x76\x54\x32").toHex(' '));
    EXPECT_EQ(saved.value("article 1").left(38).toHex(' '),
              record("Karta", 32, QByteArray("\x00\x00\x10\x27\x00\x00", 6)).toHex(' '));
    EXPECT_EQ(saved.value("tax").left(2).toHex(), QByteArray("ca08"));
}

// A tax record whose date and time bytes make no moment (as a printer holds them before its
// first tax write) and whose second flag is 0xFF: the window's pickers keep their start-up time,
// but the profile keeps the bytes, a later backup and a diff agree with it, and a restore gives
// the bytes back.
TEST_F(CliProfileTest, TaxStampThePrinterDoesNotHoldIsKeptAsItsBytes) {
    QByteArray tax(46, '\0');
    for (int i = 0; i < 9; ++i) {
        tax[2 * i] = tax[2 * i + 1] = '\xFF';
    }
    tax[0] = '\xCA';  // 22.50 %
    tax[1] = '\x08';
    tax[27] = tax[28] = tax[29] = '\xFF';
    tax[31] = tax[32] = '\xFF';
    tax[33] = 1;
    tax.replace(34, 3, "PDV");
    tax[45] = '\xFF';
    writeFile(path("source.state"), "tax " + tax.toHex() + '\n');
    SimulatorProcess source({QStringLiteral("--state"), path("source.state")});
    if (!source.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator and its state file";
    }
    const CliRun first = runCli({"--port", source.portName(), "backup", path("first.json")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(first.err.contains(QStringLiteral("tax"))) << first.err.toStdString();
    const QJsonObject held = readJson(path("first.json")).value("tax").toObject();
    EXPECT_EQ(held.value("date"), heldBytes("ffffff"));
    EXPECT_EQ(held.value("time"), heldBytes("ffff"));
    EXPECT_EQ(held.value("ej"), heldBytes("ff"));
    EXPECT_EQ(held.value("print"), QJsonValue(true));
    EXPECT_TRUE(readText(path("first.json"))
                    .contains(QStringLiteral("\"date\": { \"bytes\": \"ffffff\" },\n")));

    // A later backup holds the same, and a diff finds nothing.
    const CliRun second = runCli({"--port", source.portName(), "backup", path("second.json")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(readFile(path("second.json")), readFile(path("first.json")));
    const CliRun diff = runCli({"--port", source.portName(), "diff", path("first.json")});
    EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString() << diff.err.toStdString();
    EXPECT_TRUE(diff.out.isEmpty()) << diff.out.toStdString();

    // A profile with a date instead of the bytes differs.
    writeJson(path("dated.json"),
              edited(readJson(path("first.json")), "tax.date", QStringLiteral("2026-01-01")));
    const CliRun dated = runCli({"--port", source.portName(), "diff", path("dated.json")});
    EXPECT_EQ(dated.exitCode, 1);
    EXPECT_TRUE(
        dated.out.contains(QStringLiteral("tax.date: \"2026-01-01\" / { \"bytes\": \"ffffff\" }")))
        << dated.out.toStdString();

    SimulatorProcess target(
        {QStringLiteral("--blank"), QStringLiteral("--state"), path("target.state")});
    const CliRun restore =
        runCli({"--port", target.portName(), "restore", path("first.json"), "--only", "tax"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString() << restore.out.toStdString();
    const CliRun restored = runCli({"--port", target.portName(), "diff", path("first.json")});
    EXPECT_EQ(restored.exitCode, 0) << restored.out.toStdString() << restored.err.toStdString();
    target.stop();
    EXPECT_EQ(savedRecords(path("target.state")).value("tax").toHex(' '), tax.toHex(' '));
}

// A profile whose fault is at the key path, as `edit` makes it from a good one.
struct Hostile {
    const char* keyPath;
    QJsonValue value;
    const char* named;  // the key path the message names
};

TEST_F(CliProfileTest, HostileProfilesAreRefusedBeforeAnyByteIsSent) {
    SimulatorProcess source;
    SimulatorProcess printer({QStringLiteral("--log"), path("frames.log")});
    if (!printer.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator and its frame log";
    }
    ASSERT_EQ(runCli({"--port", source.portName(), "backup", path("good.json")}).exitCode, 0);
    const QJsonObject good = readJson(path("good.json"));

    const QString hex63 = QString(63, QLatin1Char('0'));
    const Hostile cases[] = {
        {"company[3].centered", true, "company[3].centered"},
        {"company[3].centred", "yes", "company[3].centred"},
        {"comapny", QJsonArray{}, "comapny"},
        {"tax.centered", false, "tax.centered"},
        {"articles[7].tax", QJsonValue::Undefined, "articles[7].tax"},
        {"articles[5].number", 6, "articles[5].number"},
        {"articles[6].number", 5, "articles[6].number"},
        {"articles[8].number", "8", "articles[8].number"},
        {"articles[2].name", QStringLiteral("Karta\x01"), "articles[2].name"},
        {"company[1].text", QString(QStringLiteral("Gradski")) + QChar(0) + "prevoz",
         "company[1].text"},
        {"tax.text", QStringLiteral("PDV\n2026"), "tax.text"},
        {"conductors[3].name", "A", "conductors[3].name"},
        {"conductors[2].password", "12a4", "conductors[2].password"},
        {"conductors[2].password", 1234, "conductors[2].password"},
        {"logo.dots[5]", hex63, "logo.dots[5]"},
        {"logo.dots[6]", QStringLiteral("zz") + hex63.left(62), "logo.dots[6]"},
        {"tax.rates[1]", 22.5, "tax.rates[1]"},
        {"tax.rates[2]", "100.00", "tax.rates[2]"},
        {"articles[1].price", "100.001", "articles[1].price"},
        {"articles[1].price", "-1", "articles[1].price"},
        {"articles[3].tax", "A", "articles[3].tax"},
        {"tax.date", "2026-1-1", "tax.date"},
        {"tax.date", "2100-01-01", "tax.date"},
        {"tax.date", "2000-12-31", "tax.date"},
        {"tax.date", heldBytes("ff01"), "tax.date"},
        {"tax.time", heldBytes("zzzz"), "tax.time"},
        {"tax.rates[2]", heldBytes("1"), "tax.rates[2]"},
        {"tax.print", QJsonObject{{"bytes", "01"}, {"of", 1}}, "tax.print"},
        {"tax.text", heldBytes("50004456"), "tax.text"},
        {"conductors[2].password", heldBytes("ffffff"), "conductors[2].password"},
        {"conductors[3].name", heldBytes("41004200"), "conductors[3].name"},
        {"conductors[4].name", QJsonObject{{"bytes", 41}}, "conductors[4].name"},
        {"company[3].bold", heldBytes("0101"), "company[3].bold"},
        {"company[3].print", heldBytes("01"), "company[3].print"},
        {"logo.print", heldBytes("c"), "logo.print"},
        {"articles[4].tax", heldBytes("0909"), "articles[4].tax"},
        {"articles[5].name", heldBytes("4b6100"), "articles[5].name"},
        {"version", "1", "version"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.keyPath);
        writeJson(path("bad.json"), edited(good, QLatin1String(c.keyPath), c.value));
        for (const char* command : {"restore", "diff"}) {
            const CliRun run = runCli({"--port", printer.portName(), command, path("bad.json")});
            EXPECT_EQ(run.exitCode, 2) << command << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QLatin1String(c.named) + QStringLiteral(": ")))
                << command << run.err.toStdString();
        }
    }

    // A profile above 16 MiB is refused, however good its contents.
    QByteArray large = readFile(path("good.json"));
    large.insert(1, QByteArray(16 * 1024 * 1024, ' '));
    writeFile(path("large.json"), large);
    const CliRun tooLarge = runCli({"--port", printer.portName(), "restore", path("large.json")});
    EXPECT_EQ(tooLarge.exitCode, 2);
    EXPECT_TRUE(tooLarge.err.contains(QStringLiteral("16 MiB"))) << tooLarge.err.toStdString();

    // The printer saw no byte.
    for (const QByteArray& line : readFile(path("frames.log")).split('\n')) {
        EXPECT_FALSE(line.contains(" RX ") || line.contains(" TX ")) << line.toStdString();
    }
}

TEST_F(CliProfileTest, OnlyThePartsRestoredAreChecked) {
    SimulatorProcess printer;
    ASSERT_EQ(runCli({"--port", printer.portName(), "backup", path("good.json")}).exitCode, 0);
    // Two faults in two different parts: the first restore leaves both parts out and succeeds, the
    // second includes one of them and must name that one alone.
    QJsonObject profile = edited(readJson(path("good.json")), "conductors[3].name", "A");
    profile = edited(profile, "company[3].centred", "yes");
    writeJson(path("p.json"), profile);
    const CliRun tax =
        runCli({"--port", printer.portName(), "restore", path("p.json"), "--only", "tax,logo"});
    EXPECT_EQ(tax.exitCode, 0) << tax.err.toStdString() << tax.out.toStdString();
    const CliRun conductors =
        runCli({"--port", printer.portName(), "restore", path("p.json"), "--only", "conductors"});
    EXPECT_EQ(conductors.exitCode, 2);
    EXPECT_TRUE(conductors.err.contains(QStringLiteral("conductors[3].name: ")))
        << conductors.err.toStdString();
    EXPECT_FALSE(conductors.err.contains(QStringLiteral("company[3]")));
}

}  // namespace
}  // namespace tarvik::testing
