// tarvik-ticket-cli against simulated printers: whole-printer backup, restore and diff, refusals,
// silence, many printers at once, TCP and the frame trace.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <vector>

#include "link/cp1251.h"
#include "tests/cli/cli_run.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/simulator_process.h"

namespace tarvik::testing {
namespace {

// The name the CLI gives this printer in its output. The tests look for it at the head of a
// message, as the port column of a trace line and in file names made from %p.
QString label(const SimulatorProcess& sim) {
    return cliLabel(sim.portName());
}

// The framework builds a new fixture for each test, so no test sees another's files. The
// simulators are locals of the test body and are destroyed before the directory, which matters for
// those that keep a state file in it.
class CliTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Every record of the profile but the parts a printer keeps for itself.
QJsonObject records(QJsonObject profile) {
    // The profile is taken by value, so the caller's object keeps both keys. What remains can be
    // compared whole with ==.
    profile.remove(QStringLiteral("format"));
    profile.remove(QStringLiteral("version"));
    return profile;
}

// The diff runs both before and after the restore, so a diff that never reports anything could not
// pass. The closing backup of the second printer repeats the comparison without relying on the
// diff command.
TEST_F(CliTest, BackupRestoreIntoAnotherPrinterThenDiffFindsNothing) {
    SimulatorProcess first;
    SimulatorProcess second({QStringLiteral("--blank")});
    // An empty port name means the simulator did not start. Stopping here gives its own error
    // instead of a puzzling CLI failure further down.
    ASSERT_FALSE(first.portName().isEmpty()) << first.error().toStdString();
    ASSERT_FALSE(second.portName().isEmpty()) << second.error().toStdString();

    const CliRun backup = runCli({"--port", first.portName(), "backup", path("first.json")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    // The permissions are compared for equality, so a read bit for the group or for others fails
    // the test just as a missing owner bit would.
    EXPECT_EQ(std::filesystem::status(path("first.json").toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const QJsonObject profile = readJson(path("first.json"));
    EXPECT_EQ(profile.value("format").toString(), QStringLiteral("tarvik-ticket-profile"));
    EXPECT_EQ(profile.value("logo").toObject().value("dots").toArray().size(), 128);

    // The blank printer differs before the restore.
    const CliRun before = runCli({"--port", second.portName(), "diff", path("first.json")});
    // Exit code 1 means that differences were found, 0 that there were none. The differences
    // themselves go to standard output.
    EXPECT_EQ(before.exitCode, 1) << before.err.toStdString();
    EXPECT_TRUE(before.out.contains(QStringLiteral("articles[1].name")))
        << before.out.toStdString();

    const CliRun restore = runCli({"--port", second.portName(), "restore", path("first.json")});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString() << restore.out.toStdString();
    const CliRun diff = runCli({"--port", second.portName(), "diff", path("first.json")});
    EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString();
    EXPECT_TRUE(diff.out.isEmpty()) << diff.out.toStdString();

    ASSERT_EQ(runCli({"--port", second.portName(), "backup", path("second.json")}).exitCode, 0);
    EXPECT_EQ(records(readJson(path("second.json"))), records(profile));
}

TEST_F(CliTest, HandEditedProfileIsRestoredExactlyAndBadTextIsRefused) {
    SimulatorProcess source;
    SimulatorProcess target({QStringLiteral("--blank")});
    ASSERT_EQ(runCli({"--port", source.portName(), "backup", path("p.json")}).exitCode, 0);
    QJsonObject p = readJson(path("p.json"));
    // Changes one value of the profile p in place. Qt's JSON getters return copies, so the change
    // has to be stored back at each level, row into rows and rows into p, or it would be lost. The
    // index counts from 0: articles 4 is the fifth entry.
    const auto edit = [&p](const QString& part, int index, const QString& key,
                           const QJsonValue& v) {
        QJsonArray rows = part == QStringLiteral("tax")
                              ? p.value("tax").toObject().value("rates").toArray()
                              : p.value(part).toArray();
        if (part == QStringLiteral("tax")) {
            // The tax rates are plain values in an array inside the tax object, not objects with
            // keys. The new value replaces the whole element and the key is ignored, which is why
            // the caller passes an empty one.
            rows[index] = v;
            QJsonObject tax = p.value("tax").toObject();
            tax["rates"] = rows;
            p["tax"] = tax;
            return;
        }
        QJsonObject row = rows[index].toObject();
        row[key] = v;
        rows[index] = row;
        p[part] = rows;
    };
    edit("articles", 4, "price", "123.45");
    edit("tax", 0, {}, "7.25");
    // The Cyrillic texts, with the Serbian letter ћ among them, exist in Windows-1251, so they
    // must come back letter for letter.
    edit("conductors", 1, "name", QStringLiteral("Петар Петровић"));
    edit("company", 0, "text", QStringLiteral("Превоз Ниш д.о.о."));
    writeJson(path("edited.json"), p);

    const CliRun restore = runCli({"--port", target.portName(), "restore", path("edited.json")});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString() << restore.out.toStdString();
    ASSERT_EQ(runCli({"--port", target.portName(), "backup", path("back.json")}).exitCode, 0);
    const QJsonObject back = readJson(path("back.json"));
    // The four edited values are checked one by one first, so that a failure names the field. The
    // comparison of all records after them shows that the restore changed nothing else.
    EXPECT_EQ(back.value("articles").toArray()[4].toObject().value("price").toString(), "123.45");
    EXPECT_EQ(back.value("tax").toObject().value("rates").toArray()[0].toString(), "7.25");
    EXPECT_EQ(back.value("conductors").toArray()[1].toObject().value("name").toString(),
              QStringLiteral("Петар Петровић"));
    EXPECT_EQ(back.value("company").toArray()[0].toObject().value("text").toString(),
              QStringLiteral("Превоз Ниш д.о.о."));
    EXPECT_EQ(records(back), records(p));

    // A text Windows-1251 cannot hold is refused before any printer is touched.
    edit("articles", 0, "name", QStringLiteral("Karta 中"));
    writeJson(path("bad.json"), p);
    const CliRun bad = runCli({"--port", target.portName(), "restore", path("bad.json")});
    // Exit code 2 stands for input the CLI refuses by itself, as it also does for a missing %p or
    // a bad report range. Code 1 comes from a restore the printer did not carry out, and code 3
    // from a failed link.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Windows-1251"))) << bad.err.toStdString();
}

TEST_F(CliTest, RestoreOnARestrictedPrinterExitsOneAndSaysWhy) {
    SimulatorProcess source;
    SimulatorProcess restricted({QStringLiteral("--pending-amount")});
    ASSERT_EQ(runCli({"--port", source.portName(), "backup", path("p.json")}).exitCode, 0);
    // A restricted printer can still be asked about itself: info succeeds and mentions the
    // restriction, while the restore that follows fails with the reason.
    const CliRun info = runCli({"--port", restricted.portName(), "info"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QStringLiteral("ogranicen"))) << info.out.toStdString();
    const CliRun restore = runCli({"--port", restricted.portName(), "restore", path("p.json")});
    EXPECT_EQ(restore.exitCode, 1);
    EXPECT_TRUE(restore.err.contains(label(restricted) + QStringLiteral(": ")));
    EXPECT_TRUE(restore.err.contains(QStringLiteral("Postoji neki iznos")))
        << restore.err.toStdString();
}

// A restore whose write the printer acknowledges but does not store exits 1 and names the
// records it does not hold: the write's own read-back says so, and the restore reads nothing
// more of its own. A second restore stores them, and the printer then holds the profile's.
TEST_F(CliTest, RestoreThatThePrinterForgetsExitsOneAndNamesTheRecords) {
    SimulatorProcess source({QStringLiteral("--state"), path("source.txt")});
    ASSERT_EQ(runCli({"--port", source.portName(), "backup", path("p.json")}).exitCode, 0);
    // The state file is complete only once the simulator has stopped, so the stop has to come
    // before the records are read.
    source.stop();
    QString error;
    const auto asked = readPrinterRecords(path("source.txt"), error);
    ASSERT_TRUE(asked) << error.toStdString();
    // Article 300 is empty in the source, as on a blank printer: the profile gives it a name.
    QJsonObject profile = readJson(path("p.json"));
    QJsonArray rows = profile.value("articles").toArray();
    // The array counts from 0 and the printer's articles from 1, so article 300 is element 299.
    QJsonObject article = rows[299].toObject();
    article["name"] = QStringLiteral("Tristota karta");
    rows[299] = article;
    profile["articles"] = rows;
    writeJson(path("p.json"), profile);
    // One part of the profile and the write the target will forget. The part also serves as the
    // value of --only and names the simulator's log and state file. The number after the colon in
    // forget is the record that the expected message must name.
    struct Case {
        const char* part;
        const char* forget;
        const char* says;
    };
    const Case cases[] = {{"articles", "85:300", "Artikal 300 nije upisan u kasu."},
                          {"conductors", "95:3", "Kondukter 3 nije upisan u kasu."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const QString state = path(QString::fromLatin1(c.part) + QStringLiteral(".txt"));
        // The same simulator serves both restores, so the second one meets the printer as the
        // first left it. It is created anew for each case, blank and with its own log.
        LoggedSim target(dir, QString::fromLatin1(c.part),
                         {QStringLiteral("--blank"), QStringLiteral("--state"), state,
                          QStringLiteral("--forget-write"), QString::fromLatin1(c.forget)});
        const QStringList restore{"--port",       target.port(), "restore",
                                  path("p.json"), "--only",      c.part};
        const CliRun first = runCli(restore);
        EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
        EXPECT_TRUE(first.err.contains(cliLabel(target.port()) + QStringLiteral(": ") +
                                       QString::fromLatin1(c.says)))
            << first.err.toStdString();
        const CliRun second = runCli(restore);
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        // Each restore reads the articles' sales once, in the read before its write.
        const bool articles = QByteArray(c.part) == "articles";
        // Two restores of 3000 articles make 6000 requests. A further full read after either write
        // would raise the count to 9000. The conductors' restore is limited by --only and must not
        // ask for article sales at all.
        EXPECT_EQ(target.received().count(QStringLiteral("5F 81 ")), articles ? 6000 : 0);
        target.sim.stop();
        const auto held = readPrinterRecords(state, error);
        ASSERT_TRUE(held) << error.toStdString();
        if (articles) {
            // The name has 14 characters. The length 15 takes in the literal's closing zero byte,
            // so the test also proves that the stored name ends there.
            EXPECT_EQ(held->articles[300].left(15), QByteArray("Tristota karta", 15));
            for (int n = 1; n <= PrinterRecords::Articles; ++n) {
                // Past article 300's name, every byte of the records is the source's.
                const int from = n == 300 ? 32 : 0;
                // For article 300 the comparison starts at byte 32, after its name, and for the
                // others at byte 0. The length shrinks by the same amount, so it always ends at
                // the record's last byte.
                const int bytes = PrinterRecords::ArticleBytes - from;
                // The records are indexed by the printer's own numbers, from 1. The assertion ends
                // the test at the first difference rather than reporting thousands, and hex makes
                // the differing bytes readable.
                ASSERT_EQ(held->articles[size_t(n)].mid(from, bytes).toHex(),
                          asked->articles[size_t(n)].mid(from, bytes).toHex())
                    << "article " << n;
            }
            continue;
        }
        for (int n = 1; n <= 9; ++n) {
            EXPECT_EQ(held->conductors[size_t(n)].toHex(), asked->conductors[size_t(n)].toHex())
                << "conductor " << n;
        }
    }
}

TEST_F(CliTest, FourPrintersAtOnceOneSilentAfterItsResends) {
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QStringList args;
    for (int i = 0; i < 4; ++i) {
        // The third printer drops everything, so it never answers. The other three are ordinary,
        // and their backups must succeed beside it.
        sims.push_back(i == 2 ? std::make_unique<SimulatorProcess>(QStringList{
                                    QStringLiteral("--drop-every"), QStringLiteral("1")})
                              : std::make_unique<SimulatorProcess>());
        args << "--port" << sims.back()->portName();
    }
    // Several ports need %p in the output name.
    EXPECT_EQ(runCli(args + QStringList{"backup", path("one.json")}).exitCode, 2);

    const CliRun run =
        runCli(args + QStringList{"--trace", path("trace.txt"), "backup", path("%p.json")});
    // One silent printer is enough to make the whole run exit with 3, although the other three
    // backups were written.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QFileInfo::exists(path(label(*sims[i]) + ".json")), i != 2) << i;
    }
    const QString silent = label(*sims[2]);
    bool summaryNamesIt = false;
    // Finds the silent printer's row in the summary. Spaces are collapsed first, so the column
    // widths don't matter: the first cell must be the bare label and the second its exit code 3. A
    // message that begins with the label and a colon does not match.
    for (const QString& line : run.err.split('\n')) {
        const QStringList cells = line.simplified().split(' ');
        if (cells.size() > 2 && cells[0] == silent && cells[1] == "3") {
            summaryNamesIt = line.contains(QStringLiteral("Nema odziva"));
        }
    }
    EXPECT_TRUE(summaryNamesIt) << run.err.toStdString();
    QFile trace(path("trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(trace.readAll());
    const QString enter = QStringLiteral(" %1 -> 00 ulaz-u-servisni-rezim").arg(silent);
    EXPECT_EQ(text.count(enter), 4) << "the request and its three re-sends";
    // Three re-sends follow the first request, which gives the four frames counted above, and then
    // the CLI gives up exactly once.
    EXPECT_EQ(text.count(QStringLiteral(" %1 == ponovno slanje ").arg(silent)), 3);
    EXPECT_EQ(text.count(QStringLiteral(" %1 == odustajanje ").arg(silent)), 1);
}

TEST_F(CliTest, OverTcpIncludingAConnectionDroppedMidTransfer) {
    // Port 0 lets the system choose a free port, so parallel test runs don't collide. The address
    // really in use comes from portName().
    SimulatorProcess sim({QStringLiteral("--tcp"), QStringLiteral("0")});
    ASSERT_TRUE(sim.portName().startsWith(QStringLiteral("tcp://127.0.0.1:")));
    const CliRun backup = runCli({"--port", sim.portName(), "backup", path("p.json")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_EQ(readJson(path("p.json")).value("articles").toArray().size(), 3000);

    // The trace goes to stdout, so the test sees the transfer under way and drops the line.
    QProcess cli;
    // The process is started directly because runCli returns only when the command has ended, and
    // the line has to be cut while it is still running.
    cli.start(QStringLiteral(TARVIK_CLI_PATH),
              {"--port", sim.portName(), "--trace", "/dev/stdout", "articles-read", path("a.csv")});
    QByteArray seen;
    // The output is gathered in one buffer because the marker may be split between two reads. The
    // loop also ends when nothing arrives for ten seconds or the process exits, so the assertion
    // after it decides whether a reply was seen.
    while (!seen.contains("<- 81") && cli.waitForReadyRead(10000)) {
        seen += cli.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("<- 81"));
    sim.stop();
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 3);
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Veza sa portom je prekinuta."))) << err.toStdString();
    // The transfer had begun, but no partly filled articles file may be left behind.
    EXPECT_FALSE(QFileInfo::exists(path("a.csv")));

    // An address nobody listens on is a port error.
    const CliRun refused = runCli({"--port", sim.portName(), "info"});
    EXPECT_EQ(refused.exitCode, 3);
}

// The lines of a file that hold something besides field separators.
QStringList filledLines(const QString& path, QChar separator) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives an empty list, the same as a file without data.
        // Callers have to check the size before they use front().
        return {};
    }
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Trimming also removes the carriage return of a line that ends in CR LF, which would
        // otherwise make a blank line look filled.
        const QString text = QString::fromLatin1(line).trimmed();
        // A line made only of separators has as many separators as characters: ";;;" counts 3 of 3
        // and is skipped, while "2;;" counts 2 of 3 and is kept.
        if (!text.isEmpty() && text.count(separator) != text.size()) {
            lines << text;
        }
    }
    return lines;
}

// The read-outs, the clock and the articles file, each driven by its own command. The files
// follow the regional settings: the state file's first line shows the field separator.
TEST_F(CliTest, ReadOutsClockAndArticlesFileCommands) {
    SimulatorProcess sim;
    const QString port = sim.portName();
    ASSERT_EQ(runCli({"--port", port, "state", path("s.csv")}).exitCode, 0);
    // The separator is not known yet, so the comma is only a first guess. That is enough here, as
    // only the first filled line is used, and it must begin with CB.
    const QStringList state = filledLines(path("s.csv"), QLatin1Char(','));
    ASSERT_FALSE(state.isEmpty());
    ASSERT_TRUE(state.front().startsWith(QStringLiteral("CB"))) << state.front().toStdString();
    // The character right after the two letters CB is the separator, and the rest of the test uses
    // it for the other files.
    const QChar sep = state.front().at(2);
    // Where fields are parted by semicolons the decimal sign is taken to be a comma, otherwise a
    // point. The price written below is thus 987,65 or 987.65.
    const char decimal = sep == QLatin1Char(';') ? ',' : '.';

    // A read-out command with its range and what its file must hold. The range includes both ends:
    // reports 2 to 4 give three rows, the first beginning with 2.
    struct ReadOut {
        QStringList args;
        QString file;
        int rows;
        QString number;  // the first filled line's first field
    };
    const ReadOut readOuts[] = {
        {{"reports", "2", "4"}, "r.csv", 3, "2"},
        {{"tickets", "5", "5"}, "t.csv", 1, "5"},
        {{"totals", "3"}, "o.csv", 1, "3"},
    };
    for (const ReadOut& r : readOuts) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const CliRun run = runCli(QStringList{"--port", port} + r.args + QStringList{path(r.file)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = filledLines(path(r.file), sep);
        ASSERT_EQ(lines.size(), r.rows);
        EXPECT_TRUE(lines.front().startsWith(r.number + sep)) << lines.front().toStdString();
    }
    // A range the printer's numbering refuses is a usage error, before anything is sent.
    EXPECT_EQ(runCli({"--port", port, "reports", "0", "4", path("x.csv")}).exitCode, 2);

    const CliRun set = runCli({"--port", port, "clock", "--set", "2027-01-02T03:04"});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // The clock is read back by a separate command and compared to the minute, so seconds that
    // pass between the two runs do no harm.
    const CliRun clock = runCli({"--port", port, "clock"});
    EXPECT_TRUE(clock.out.contains(QStringLiteral("2027-01-02 03:04"))) << clock.out.toStdString();

    // Articles: read, change one price in the file, write it, read again.
    ASSERT_EQ(runCli({"--port", port, "articles-read", path("a.csv")}).exitCode, 0);
    QFile file(path("a.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting on the newline alone and joining with it later keeps the other bytes, carriage
    // returns included, as they were. Only the edited field differs from what the printer gave.
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const char fieldSep = static_cast<char>(sep.unicode());
    QList<QByteArray> fields = lines[1].split(fieldSep);
    const QByteArray price = QByteArray("987") + decimal + "65";
    fields[2] = price;
    lines[1] = fields.join(fieldSep);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();
    const CliRun write = runCli({"--port", port, "articles-write", path("a.csv")});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    ASSERT_EQ(runCli({"--port", port, "articles-read", path("b.csv")}).exitCode, 0);
    QFile again(path("b.csv"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QList<QByteArray> read = again.readAll().split('\n');
    // The sizes must agree before the lines are compared by index, or a shorter second file would
    // be read past its end.
    ASSERT_EQ(read.size(), lines.size());
    EXPECT_EQ(read[1].split(fieldSep)[2], price);
    for (qsizetype i = 2; i < read.size(); ++i) {
        // Only the first four fields are compared, so later columns may differ without failing the
        // test. A line with fewer fields is compared whole, since mid stops at the end.
        EXPECT_EQ(read[i].split(fieldSep).mid(0, 4), lines[i].split(fieldSep).mid(0, 4)) << i;
    }
}

// A printer whose company-line replies carry 00 where a line number might be is backed up
// whole: the profile holds the twenty lines the printer keeps.
TEST_F(CliTest, BackupTakesCompanyLinesWhateverTheirRepliesBeginWith) {
    const QString state = path("state");
    SimulatorProcess sim(
        {QStringLiteral("--company-line-number-zero"), QStringLiteral("--state"), state});
    if (!sim.isOwnSimulator()) {
        GTEST_SKIP() << "needs the project's simulator and its state file";
    }
    const CliRun backup = runCli({"--port", sim.portName(), "backup", path("p.json")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    // The command does not wait for the leave reply; the printer saves its state as it stops.
    sim.stop();
    QString error;
    const auto held = readPrinterRecords(state, error);
    ASSERT_TRUE(held.has_value()) << error.toStdString();
    const QJsonArray lines = readJson(path("p.json")).value("company").toArray();
    ASSERT_EQ(lines.size(), 20);
    int printed = 0;
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const QByteArray& record = held->company[size_t(n)];
        // The text takes up at most the first 33 bytes of the record and ends earlier at a zero
        // byte: with the first zero at index 3, three bytes are decoded. The flags compared below
        // follow at 33, 34 and 35.
        const QString text = fromCp1251(record.left(33).left(record.indexOf('\0')));
        const QJsonObject line = lines[n - 1].toObject();
        EXPECT_EQ(line.value("line").toInt(), n);
        EXPECT_EQ(line.value("text").toString(), text);
        // The flags are compared only on lines with text; an empty line is checked for its number
        // and its empty text. The counter makes sure that some flags were compared at all.
        if (!text.isEmpty()) {
            ++printed;
            EXPECT_EQ(line.value("centred").toBool(), record[33] == 1);
            EXPECT_EQ(line.value("bold").toBool(), record[34] == 1);
            EXPECT_EQ(line.value("footer").toBool(), record[35] == 1);
        }
    }
    EXPECT_GT(printed, 0) << "the sample printer holds lines with text";
}

TEST_F(CliTest, TraceOfAnArticleReadHoldsEveryRequestAndReplyInOrder) {
    SimulatorProcess sim;
    const CliRun run = runCli(
        {"--port", sim.portName(), "--trace", path("t.txt"), "articles-read", path("a.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("a.csv")));
    QFile trace(path("t.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly | QIODevice::Text));
    int requests = 0;
    int replies = 0;
    // The code of the request still waiting for its reply, empty when none is. A request is in
    // order only while this is empty, and a reply only if it carries this code. So 80 sent and 81
    // sent next, with no reply between them, clears inOrder for good.
    QString awaited;
    bool inOrder = true;
    while (!trace.atEnd()) {
        // After the spaces are collapsed, the cells can be taken by position: 2 is the direction
        // and 3 the code. Lines with other codes, and notes such as a re-send, whose fourth cell
        // is a word, are passed over.
        const QStringList f = QString::fromUtf8(trace.readLine()).simplified().split(' ');
        // time port direction code name length: bytes
        if (f.size() < 6 || (f[3] != "80" && f[3] != "81")) {
            continue;
        }
        if (f[2] == "->") {
            inOrder = inOrder && awaited.isEmpty();
            awaited = f[3];
            ++requests;
        } else if (f[2] == "<-") {
            inOrder = inOrder && awaited == f[3];
            awaited.clear();
            ++replies;
        }
    }
    // Two requests, 80 and 81, for each of 3000 articles. A re-sent request is traced as a request
    // again, so even one lost reply would push this count over 6000.
    EXPECT_EQ(requests, 6000);
    EXPECT_EQ(replies, 6000);
    EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace tarvik::testing
