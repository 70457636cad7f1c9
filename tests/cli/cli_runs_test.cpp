// tarvik-ticket-cli runs against simulated printers: what is refused before any port opens,
// port names and labels, an interrupted restore, read-outs past the last record and the
// machine-readable results.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/e2e_support/simulator_process.h"

namespace tarvik::testing {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder,
// removed when the fixture is destroyed.
class CliRunsTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    void link(const QString& target, const QString& name) const {
        // QFile::link does not create parent folders, and names such as vehicle/17/ttyPRN need
        // them.
        QDir().mkpath(QFileInfo(path(name)).path());
        // A failed ASSERT in a helper returns from the helper only; the test is marked failed but
        // goes on.
        ASSERT_TRUE(QFile::link(target, path(name))) << name.toStdString();
    }
    QTemporaryDir dir;
};

// Every case names at least one running simulator, directly or through a link. A program that
// opened the good port before finding the mistake would therefore leave a frame in that
// simulator's log, which the checks after the loop would catch.
TEST_F(CliRunsTest, MistakesAreRefusedBeforeAnyPortIsOpened) {
    LoggedSim first(dir, QStringLiteral("first"));
    LoggedSim second(dir, QStringLiteral("second"));
    // An empty port name would turn the other cases into the empty-port refusal, so the test stops
    // here if a simulator has no port.
    ASSERT_FALSE(first.port().isEmpty()) << first.sim.error().toStdString();
    ASSERT_FALSE(second.port().isEmpty()) << second.sim.error().toStdString();
    // These two links lead to different printers but share the base name ttyPRN, so only their
    // labels collide. The bus17 link is the reverse: a label of its own, but the same device as
    // the first printer.
    link(first.port(), QStringLiteral("vehicle/17/ttyPRN"));
    link(second.port(), QStringLiteral("vehicle/18/ttyPRN"));
    link(first.port(), QStringLiteral("bus17"));
    QFile plain(path("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The file only has to exist, so that plain.txt/r.csv has a parent that is not a folder.
    plain.close();
    // An output folder for the first printer only.
    QDir().mkpath(path(cliLabel(first.port())));

    // The last field tells the two kinds of refusal apart. A malformed argument, such as record
    // 3001, record 0 or a tcp address without its port number, brings the usage text; duplicate
    // ports and problems with files or folders give a single line.
    const Refusal cases[] = {
        {"colliding labels",
         {"--port", path("vehicle/17/ttyPRN"), "--port", path("vehicle/18/ttyPRN"), "info"},
         "isti naziv \"ttyPRN\"",
         false},
        {"a printer and a link to it",
         {"--port", first.port(), "--port", path("bus17"), "info"},
         "isti uredjaj",
         false},
        {"one port twice",
         {"--port", first.port(), "--port", first.port(), "info"},
         "isti uredjaj",
         false},
        {"output in a missing folder",
         {"--port", first.port(), "backup", path("missing/p.json")},
         "ne postoji",
         false},
        {"output onto a folder",
         {"--port", first.port(), "backup", path("vehicle")},
         "folder",
         false},
        {"output below a plain file",
         {"--port", first.port(), "reports", "1", "5", path("plain.txt/r.csv")},
         "nije folder",
         false},
        {"one printer's output folder missing",
         {"--port", first.port(), "--port", second.port(), "state", path("%p/state.csv")},
         "ne postoji",
         false},
        {"a profile that cannot be read",
         {"--port", first.port(), "restore", path("none.json")},
         "none.json",
         false},
        {"reports past 3000",
         {"--port", first.port(), "reports", "1", "3001", path("r.csv")},
         "od 1 do 3000",
         true},
        {"tickets from 0",
         {"--port", first.port(), "tickets", "0", "5", path("t.csv")},
         "od 1 do 3000",
         true},
        {"a network port without its port number",
         {"--port", "tcp://127.0.0.1", "--port", first.port(), "info"},
         "tcp://HOST:PORT",
         true},
        {"an empty port name", {"--port", "", "--port", first.port(), "info"}, "prazan", true},
    };
    for (const Refusal& c : cases) {
        expectRefused(c);
    }
    // Read once after the loop, so a frame sent in any of the cases fails the test.
    EXPECT_EQ(first.received(), QString());
    EXPECT_EQ(second.received(), QString());
    // The first printer's output folder does exist, so this shows that one missing folder stops
    // the whole command and not just the second printer's part.
    EXPECT_FALSE(QFileInfo::exists(path(cliLabel(first.port()) + "/state.csv")));
}

// A relative port path is taken from the working directory; labels name pseudo-terminals as
// pts-N; the summary stays in columns for a long label; port and connection failures are told
// in Serbian.
TEST_F(CliRunsTest, PortNamesLabelsAndMessages) {
    SimulatorProcess sim;
    ASSERT_FALSE(sim.portName().isEmpty()) << sim.error().toStdString();
    const QString longName = QStringLiteral("autobus-gradske-linije-broj-117-prednji");
    // The port is reached through a 39-character link name, which becomes the label and would push
    // the summary's columns out of line if their width were fixed too small.
    link(sim.portName(), QStringLiteral("rel/") + longName);
    SimulatorProcess other;
    // The relative port path resolves only because the child's working directory is the fixture's
    // folder. The second port is a plain pseudo-terminal, so one run covers both forms of label.
    const CliRun run =
        runCli({"--port", QStringLiteral("rel/") + longName, "--port", other.portName(), "info"},
               120000, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(longName + QStringLiteral(": porodica 5441")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(cliLabel(other.portName()) + QStringLiteral(": porodica")));
    EXPECT_TRUE(cliLabel(other.portName()).startsWith(QStringLiteral("pts-")));
    // Picks the summary out of the error stream: the heading line, which starts with "port ", and
    // the lines that start with either label. One heading and two printers make the 3 rows
    // expected below.
    QStringList table;
    for (const QString& line : run.err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("port ")) || line.startsWith(longName) ||
            line.startsWith(cliLabel(other.portName()))) {
            table << line;
        }
    }
    ASSERT_EQ(table.size(), 3) << run.err.toStdString();
    // Column positions come from the heading, so the check follows the layout whatever the label
    // width. If "status" starts at position 45, each printer's row must have "0 " at 45 and 46.
    const qsizetype status = table[0].indexOf(QStringLiteral("status"));
    const qsizetype outcome = table[0].indexOf(QStringLiteral("ishod"));
    for (const QString& line : table.mid(1)) {
        EXPECT_EQ(line.mid(status, 2), QStringLiteral("0 ")) << line.toStdString();
        // mid() without a length runs to the end of the line, so the outcome must be the last text
        // in the row.
        EXPECT_EQ(line.mid(outcome), QStringLiteral("uspesno")) << line.toStdString();
    }

    // One port fails at connecting, as nothing is expected to listen on port 1 of the loopback
    // address, and the other at opening a path that does not exist.
    const struct {
        QString port;
        const char* says;
    } failures[] = {
        {QStringLiteral("tcp://127.0.0.1:1"), "niko ne prihvata vezu"},
        {path("nothing-here"), "ne postoji"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.port.toStdString());
        const CliRun failed = runCli({"--port", f.port, "info"});
        EXPECT_EQ(failed.exitCode, 3);
        EXPECT_TRUE(failed.err.contains(QString::fromUtf8(f.says))) << failed.err.toStdString();
        // These are the system's own error texts; finding one would mean it was passed on
        // untranslated.
        for (const char* english : {"Connection refused", "No such file or directory"}) {
            EXPECT_FALSE(failed.err.contains(QLatin1String(english))) << failed.err.toStdString();
        }
    }
}

// A profile saved from one printer is restored to four blank ones, and the program is stopped
// midway. The test then compares four accounts of what happened: the JSON records, the summary,
// the trace and the simulators' logs. A final diff checks them against what the printers really
// hold.
TEST_F(CliRunsTest, SigtermDuringARestoreToFourPrinters) {
    SimulatorProcess source;
    ASSERT_EQ(runCli({"--port", source.portName(), "backup", path("p.json")}).exitCode, 0);
    // Holding the simulators by pointer keeps them in place while the vector grows.
    std::vector<std::unique_ptr<LoggedSim>> sims;
    QStringList args;
    for (int i = 0; i < 4; ++i) {
        // A millisecond per answer keeps the article chains long enough to be interrupted.
        sims.push_back(std::make_unique<LoggedSim>(
            dir, QStringLiteral("sim%1").arg(i),
            QStringList{"--blank", "--think-ms", "1", "--state", path(QString("state%1").arg(i))}));
        ASSERT_FALSE(sims.back()->port().isEmpty());
        // The same port list serves the restore and the later diff, so both address the printers
        // in the same order.
        args << "--port" << sims.back()->port();
    }
    QProcess cli;
    cli.start(
        QStringLiteral(TARVIK_CLI_PATH),
        args + QStringList{"--json", "--trace", path("trace.txt"), "restore", path("p.json")});
    // processId() is 0 until the child runs, and kill() with 0 would signal the test's own process
    // group.
    ASSERT_TRUE(cli.waitForStarted());
    // Interrupted once an article write is under way.
    QElapsedTimer waited;
    waited.start();
    // The trace is shared by the four printers, so the first such write to any of them ends the
    // wait.
    while (!readText(path("trace.txt")).contains(QStringLiteral(" -> 85 ")) &&
           waited.elapsed() < 120000) {
        QThread::msleep(20);
    }
    // The loop also ends after 120 seconds; this separates that case from a write really seen.
    ASSERT_TRUE(readText(path("trace.txt")).contains(QStringLiteral(" -> 85 ")));
    ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
    ASSERT_TRUE(cli.waitForFinished(60000));
    // A process that dies from SIGTERM counts as a crash exit. A normal exit with 130 shows that
    // the program caught the signal and ended by itself.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    const std::vector<QJsonObject> records = jsonRecords(out);
    // An interrupted run still owes one record per port, in the order of the command line, which
    // is why records[i] can be matched with sims[i] below.
    ASSERT_EQ(records.size(), 4u) << out.toStdString();
    const QString trace = readText(path("trace.txt"));
    std::vector<QStringList> writtenOf;
    for (size_t i = 0; i < 4; ++i) {
        const LoggedSim& sim = *sims[i];
        const QString label = cliLabel(sim.port());
        SCOPED_TRACE(label.toStdString());
        const QJsonObject& record = records[i];
        EXPECT_EQ(record.value("label").toString(), label);
        EXPECT_EQ(record.value("status").toInt(), 130);
        EXPECT_EQ(record.value("outcome").toString(), QStringLiteral("interrupted"));
        const QStringList written = strings(record.value("written"));
        // Together these two checks place the interruption: the company part was finished and the
        // conductors were not.
        EXPECT_TRUE(written.contains(QStringLiteral("company"))) << out.toStdString();
        EXPECT_FALSE(written.contains(QStringLiteral("conductors")));
        // The summary names the same.
        bool summarised = false;
        // The space after the label keeps pts-1 from matching a row for pts-12. The row must also
        // hold the record's parts in the same order, joined by commas.
        for (const QString& line : err.split(QLatin1Char('\n'))) {
            summarised = summarised || (line.startsWith(label + QLatin1Char(' ')) &&
                                        line.contains(QStringLiteral(" 130 ")) &&
                                        line.contains(written.join(QStringLiteral(", "))));
        }
        EXPECT_TRUE(summarised) << err.toStdString();

        // The exchange under way ended: the last request before the leave request was
        // answered. Then the printer was taken out of service mode.
        const QList<QStringList> lines = traceOf(trace, label);
        qsizetype leave = -1;
        // The loop does not stop at the first match, so leave ends up at the last request with
        // code 10.
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (lines[k][0] == QStringLiteral("->") && lines[k][1] == QStringLiteral("10")) {
                leave = k;
            }
        }
        ASSERT_GT(leave, 0);
        // Walks back over replies and "==" notes to the nearest request. For "-> 85", "<- 85", "->
        // 10", leave is 2 and request becomes 0.
        qsizetype request = leave - 1;
        while (request >= 0 && lines[request][0] != QStringLiteral("->")) {
            --request;
        }
        ASSERT_GE(request, 0);
        bool answered = false;
        for (qsizetype k = request + 1; k < leave; ++k) {
            answered = answered ||
                       (lines[k][0] == QStringLiteral("<-") && lines[k][1] == lines[request][1]);
        }
        EXPECT_TRUE(answered) << lines[request].join(' ').toStdString();
        // received() reads the log once, so it must wait until the leave frame is there; otherwise
        // last() could be an earlier frame.
        ASSERT_TRUE(leaveLogged(sim.log));
        const QStringList received = sim.received().split(QLatin1Char('\n'));
        // Being last also shows that no further write followed the leave request.
        EXPECT_EQ(received.last(), QStringLiteral("5F 10 00 0D"));
        // The simulator saves its records when the tool leaves service mode.
        EXPECT_TRUE(eventually([&] { return QFileInfo::exists(path(QString("state%1").arg(i))); }));

        // Kept by printer index for the diff, which can run only after the restore has released
        // the ports.
        writtenOf.push_back(written);
    }
    // What the summaries call written is on the printers as the profile has it; the
    // conductors, never reached, still differ.
    const CliRun diff = runCli(args + QStringList{"diff", path("p.json")});
    // Status 1 is the diff's answer when it finds differences, and some must remain because the
    // restore was cut short.
    EXPECT_EQ(diff.exitCode, 1);
    for (size_t i = 0; i < 4; ++i) {
        const QString label = cliLabel(sims[i]->port());
        for (const QString& part : writtenOf[i]) {
            // A part named as written but reported here would mean that the record claimed a write
            // the printer does not hold.
            EXPECT_FALSE(diff.out.contains(label + QStringLiteral(": ") + part))
                << part.toStdString() << diff.out.toStdString();
        }
        EXPECT_TRUE(diff.out.contains(label + QStringLiteral(": conductors")));
    }
}

// Against a printer that answers only the enter request: the first signal waits for the next
// request's re-send time-out (the re-send is held back), a second one ends at once, before any
// re-send. Both leave service mode.
TEST_F(CliRunsTest, ASecondSignalEndsAtOnceAndStillLeavesServiceMode) {
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "two signals" : "one signal");
        // Each pass has its own log and trace. With shared names, the second pass would find the
        // first pass's C1 line and send its signals too early.
        const QString log = path(twice ? "twice.log" : "once.log");
        SimulatorProcess silent({"--faults-from", "2", "--drop-every", "1", "--log", log});
        const QString trace = path(twice ? "twice.txt" : "once.txt");
        QProcess cli;
        cli.start(QStringLiteral(TARVIK_CLI_PATH),
                  {"--port", silent.portName(), "--trace", trace, "state", path("s.csv")});
        ASSERT_TRUE(cli.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // The signal has to arrive while this request is unanswered, because the two passes differ
        // only in how that wait ends.
        while (!readText(trace).contains(QStringLiteral(" -> C1 ")) && waited.elapsed() < 30000) {
            QThread::msleep(10);
        }
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        // A different signal is used on purpose: two pending signals of the same number merge into
        // one, and the program might then see only the first.
        if (twice) {
            ::kill(static_cast<pid_t>(cli.processId()), SIGHUP);
        }
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode(), 130);
        const QString text = readText(trace);
        // One signal lets the time-out run out, which the trace notes once; a second signal ends
        // the wait before that point, so there is no note.
        EXPECT_EQ(text.count(QStringLiteral("== ponovno slanje")), twice ? 0 : 1)
            << text.toStdString();
        // The request went out once (its re-send was held back), then the leave request.
        EXPECT_EQ(text.count(QStringLiteral(" -> C1 ")), 1);
        EXPECT_TRUE(text.contains(QStringLiteral(" -> 10 "))) << text.toStdString();
        EXPECT_TRUE(leaveLogged(log));
        // Two signals pending at once are delivered lowest number first, so SIGHUP may be the
        // one named.
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("prekinuto signalom SIGINT")) ||
                    (twice && err.contains(QStringLiteral("prekinuto signalom SIGHUP"))))
            << err.toStdString();
        // The read never completed, so no output file may be left behind.
        EXPECT_FALSE(QFileInfo::exists(path("s.csv")));
    }
}

// Asks for more reports than the printer has. The number of the last one is worked out from the
// file itself and then used to probe both sides of that limit: the last report alone, and the
// range just after it.
TEST_F(CliRunsTest, ReportsPastTheLastOneWriteEveryReportRead) {
    SimulatorProcess sim;
    const QString port = sim.portName();
    ASSERT_EQ(runCli({"--port", port, "state", path("s.csv")}).exitCode, 0);
    // The separator is taken from the program's own output instead of being fixed here. This
    // relies on the first field of the state file being two characters long.
    const QChar sep = readText(path("s.csv")).at(2);

    const CliRun run = runCli({"--port", port, "reports", "240", "3000", path("r.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The file ends its rows with CR LF, so a final line end leaves an empty last element, which
    // the isEmpty() test below skips.
    const QStringList rows = readText(path("r.csv")).split(QStringLiteral("\r\n"));
    int last = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString number = rows[r].section(sep, 0, 0);
        if (!number.isEmpty()) {
            // There is no heading row: row 0 must be report 240 and row 10 report 250. A gap, a
            // repeat or a wrong order breaks the sum at that row.
            EXPECT_EQ(number.toInt(), 240 + r) << "every report up to the last, in its row";
            last = number.toInt();
        }
    }
    // last stays 0 if no row had a number, and the requests below would then ask for reports 0 and
    // 1.
    ASSERT_GE(last, 240);
    // The exact number is checked only when isOwnSimulator() holds; otherwise any last report from
    // 240 on will do.
    if (sim.isOwnSimulator()) {
        EXPECT_EQ(last, 250);
    }
    // One arg() call fills both %1 places, so with 250 the message must name 250 as the printer's
    // last report and as the end of the file.
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("poslednji izvestaj uredjaja je broj %1; u fajlu su izvestaji 240 do %1")
            .arg(last)))
        << run.err.toStdString();
    // The last one alone is an ordinary read; one after it gives an empty file and says so.
    EXPECT_EQ(runCli({"--port", port, "reports", QString::number(last), QString::number(last),
                      path("one.csv")})
                  .exitCode,
              0);
    EXPECT_EQ(readText(path("one.csv")).section(sep, 0, 0), QString::number(last));
    // With a last report of 250 this asks for 251 to 3000. The range is valid but holds nothing,
    // which counts as success with a note, not as an error.
    const CliRun after = runCli(
        {"--port", port, "--json", "reports", QString::number(last + 1), "3000", path("none.csv")});
    EXPECT_EQ(after.exitCode, 0);
    const std::vector<QJsonObject> records = jsonRecords(after.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(strings(records[0].value("files")), QStringList{path("none.csv")});
    EXPECT_TRUE(strings(records[0].value("notes")).join(' ').contains(QStringLiteral("nema")));
    // Any report row would start with its number, so a file without a single digit has no rows of
    // data.
    EXPECT_FALSE(readText(path("none.csv")).contains(QRegularExpression(QStringLiteral("[0-9]"))));
}

// One printer answers and the other drops every reply from the first request on. The failure must
// show in the exit status and in its own record without spoiling the other printer's result.
TEST_F(CliRunsTest, JsonGivesOneRecordPerPortForAWorkingAndASilentPrinter) {
    SimulatorProcess working;
    SimulatorProcess silent({QStringLiteral("--drop-every"), QStringLiteral("1")});
    const CliRun run = runCli({"--port", working.portName(), "--port", silent.portName(), "--json",
                               "state", path("%p.csv")});
    // The run's status is that of the failed printer, although the other one succeeded.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    const std::vector<QJsonObject> records = jsonRecords(run.out);
    ASSERT_EQ(records.size(), 2u) << run.out.toStdString();
    // %p in the output name stands for the port's label, so each printer gets a file of its own.
    const QString workingFile = path(cliLabel(working.portName()) + ".csv");
    // Listed in the order of the --port arguments, because the loop below pairs entries and
    // records by index.
    const struct {
        QString port;
        int status;
        const char* outcome;
        QStringList files;
        const char* message;
    } expected[] = {
        {working.portName(), 0, "success", {workingFile}, ""},
        {silent.portName(), 3, "no-reply", {}, "Nema odziva"},
    };
    for (size_t i = 0; i < 2; ++i) {
        const QJsonObject& r = records[i];
        SCOPED_TRACE(expected[i].port.toStdString());
        EXPECT_EQ(r.value("port").toString(), expected[i].port);
        EXPECT_EQ(r.value("label").toString(), cliLabel(expected[i].port));
        EXPECT_EQ(r.value("command").toString(), QStringLiteral("state"));
        EXPECT_EQ(r.value("status").toInt(), expected[i].status);
        EXPECT_EQ(r.value("outcome").toString(), QLatin1String(expected[i].outcome));
        // The silent printer's list must be empty: a file is named only for the printer that was
        // read.
        EXPECT_EQ(strings(r.value("files")), expected[i].files);
        // The state command only reads, so neither record may claim a written part.
        EXPECT_EQ(strings(r.value("written")), QStringList{});
        EXPECT_TRUE(r.value("message").toString().contains(QString::fromUtf8(expected[i].message)));
    }
    EXPECT_TRUE(QFileInfo::exists(workingFile));
}

}  // namespace
}  // namespace tarvik::testing
