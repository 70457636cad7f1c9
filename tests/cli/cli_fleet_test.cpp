// The fleet inventory against simulated printers: its names label each printer in the files
// (%p), the summary, --json and the trace; --only picks printers; mistakes in it are refused
// before any port is opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "tests/cli/cli_run.h"

namespace tarvik::testing {
namespace {

// Real runs of the program talk to three simulators, and the tests compare its files, JSON,
// summary and trace with what each simulator holds and has received. SetUp() gives every simulator
// a different report number, so a file written from the wrong printer shows at once, and then
// writes an inventory pointing at their ports. The small functions before the fixture make the
// simulator's state and read results back. The simulators' logs are the proof of silence: an empty
// one means the program sent that printer nothing.
void writeFile(const QString& path, const QByteArray& bytes) {
    // Opening a file for writing does not make its folders, and the inventory's etc folder does
    // not exist at first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed check leaves only this function; the calling test goes on and fails later.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A simulator's records where the current daily report is `report` and all else is blank.
QByteArray stateWithReport(int report) {
    QByteArray current(21, '\0');
    // The number takes the first two bytes, low byte first: 17 gives 11 00 and 300 would give 2C
    // 01. The line then has 42 hex digits for the 21 bytes.
    current[0] = static_cast<char>(report & 0xFF);
    current[1] = static_cast<char>(report >> 8);
    return "current " + current.toHex() + '\n';
}

// The current report number in a state CSV ("CB" row), whatever the list separator.
QString reportOfStateFile(const QString& path) {
    const QString first = readText(path).section(QStringLiteral("\r\n"), 0, 0);
    // Skips the two letters and one separator, so "CB;17" and "CB,17" both give 17. A file that
    // starts otherwise gives an empty string, which matches no number.
    return first.startsWith(QStringLiteral("CB")) ? first.mid(3) : QString();
}

// The summary table's rows (header first): the lines that start with one of the labels.
QStringList summaryRows(const QString& err, const QStringList& labels) {
    QStringList rows;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        for (const QString& label : QStringList{QStringLiteral("port")} + labels) {
            // The space after the label keeps bus17 from matching a longer name or a line such as
            // "bus17: ...". Rows come back in the order printed, not in the order of the labels.
            if (line.startsWith(label + QLatin1Char(' '))) {
                rows << line;
            }
        }
    }
    return rows;
}

// Three printers, each with its own current report number: one on a pseudo-terminal, one
// through a link beside the inventory (a relative path in it), one over TCP.
class CliFleetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const struct {
            const char* name;
            int report;
            bool tcp;
        } printers[] = {{"bus17", 17, false}, {"bus-18.a", 18, false}, {"Bus_19", 19, true}};
        for (const auto& p : printers) {
            const QString name = QLatin1String(p.name);
            const QString state = path(name + QStringLiteral(".state"));
            writeFile(state, stateWithReport(p.report));
            QStringList options{QStringLiteral("--state"), state};
            if (p.tcp) {
                // Port 0 lets the system choose a free one, so test runs do not collide; port()
                // tells which it was.
                options << QStringLiteral("--tcp") << QStringLiteral("0");
            }
            // Held by pointer, so that a running simulator stays where it is when the vector
            // grows.
            sims.push_back(std::make_unique<LoggedSim>(dir, name, options));
            ASSERT_FALSE(sims.back()->port().isEmpty()) << sims.back()->sim.error().toStdString();
            // Another simulator would not hold the report numbers written above, so the test is
            // skipped rather than failed.
            if (!sims.back()->sim.isOwnSimulator()) {
                GTEST_SKIP() << "needs the project's simulator and its state file";
            }
        }
        QDir().mkpath(path("etc/veze"));
        // The inventory names this link by a relative path, which works only if it is resolved
        // from the inventory's folder.
        ASSERT_TRUE(QFile::link(sims[1]->port(), path("etc/veze/bus18")));
        // The lines vary on purpose: a comment, an empty line, leading spaces, a tab between
        // fields and a printer without a note. In the last one the # comes after the port and so
        // belongs to the note; it starts no comment.
        writeFile(fleet(), QStringLiteral("# Vozni park, prednji stampaci\n"
                                          "bus17    %1    Ikarbus IK-112, linija 7 (Šabac)\n"
                                          "\n"
                                          "  bus-18.a\tveze/bus18\n"
                                          "Bus_19 %2 # iza vozaca\n")
                               .arg(sims[0]->port(), sims[2]->port())
                               .toUtf8());
        QDir().mkpath(path("out"));
        QDir().mkpath(path("elsewhere"));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString fleet() const { return path("etc/fleet"); }
    // Declared before the simulators, so it is destroyed after them and their files stay in place
    // while they run.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<LoggedSim>> sims;
    const QStringList names{"bus17", "bus-18.a", "Bus_19"};
    // Position i in names, notes and sims is the same printer throughout the tests.
    const QStringList notes{QStringLiteral("Ikarbus IK-112, linija 7 (Šabac)"), QString(),
                            QStringLiteral("# iza vozaca")};
};

TEST_F(CliFleetTest, InventoryNamesLabelFilesJsonSummaryAndTrace) {
    // From another working directory: the link is found beside the inventory.
    const CliRun run = runCli({"--fleet", fleet(), "--json", "--trace", path("trace.txt"), "state",
                               path("out/%p-stanje.csv")},
                              120000, path("elsewhere"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<QJsonObject> records = jsonRecords(run.out);
    ASSERT_EQ(records.size(), 3u) << run.out.toStdString();
    // For the second printer the link's full path is expected, not the pseudo-terminal it leads
    // to.
    const QStringList ports{sims[0]->port(), path("etc/veze/bus18"), sims[2]->port()};
    const QString trace = readText(path("trace.txt"));
    for (qsizetype i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QJsonObject& r = records[static_cast<size_t>(i)];
        const QString file = path("out/" + names[i] + "-stanje.csv");
        EXPECT_EQ(r.value("label").toString(), names[i]);
        EXPECT_EQ(r.value("note").toString(), notes[i]);
        EXPECT_EQ(r.value("port").toString(), ports[i]);
        EXPECT_EQ(r.value("status").toInt(), 0);
        EXPECT_EQ(strings(r.value("files")), QStringList{file});
        // Each file holds what its own printer holds.
        EXPECT_EQ(reportOfStateFile(file), QString::number(17 + i));
        EXPECT_FALSE(traceOf(trace, names[i]).isEmpty()) << trace.toStdString();
        // Counted in each simulator's own log: every printer is asked once, and none is asked in
        // place of another.
        EXPECT_EQ(sims[static_cast<size_t>(i)]->received().count(QStringLiteral("5F C1 ")), 1);
    }
    // The trace must carry the inventory's names, not labels made from the pseudo-terminals.
    EXPECT_FALSE(trace.contains(QStringLiteral(" pts-"))) << trace.toStdString();
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files).size(), 3);

    // The summary's rows carry the names, in columns.
    const CliRun summary = runCli({"--fleet", fleet(), "info"});
    ASSERT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    const QStringList rows = summaryRows(summary.err, names);
    ASSERT_EQ(rows.size(), 4) << summary.err.toStdString();
    // Where the header has "status", each row must have its 0, which proves the columns line up
    // although the names differ in length.
    const qsizetype status = rows[0].indexOf(QStringLiteral("status"));
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_TRUE(rows[i + 1].startsWith(names[i] + QLatin1Char(' ')))
            << rows[i + 1].toStdString();
        EXPECT_EQ(rows[i + 1].mid(status, 2), QStringLiteral("0 ")) << rows[i + 1].toStdString();
        EXPECT_TRUE(summary.out.contains(names[i] + QStringLiteral(": porodica 5441")));
    }
}

TEST_F(CliFleetTest, OnlyPicksPrintersAndAPortJoinsThem) {
    // A fourth simulator that the inventory does not know, so it is labelled from its port and has
    // no note.
    const SimulatorProcess extra;
    ASSERT_FALSE(extra.portName().isEmpty());
    // Picked in any order, run in the inventory's; the --port before --fleet comes first.
    const CliRun run = runCli({"--port", extra.portName(), "--fleet", fleet(), "--only",
                               "Bus_19,bus17", "--json", "state", path("out/%p.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<QJsonObject> records = jsonRecords(run.out);
    ASSERT_EQ(records.size(), 3u) << run.out.toStdString();
    const QStringList labels{cliLabel(extra.portName()), "bus17", "Bus_19"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].value("label").toString(), labels[static_cast<qsizetype>(i)]);
    }
    EXPECT_EQ(records[0].value("note").toString(), QString());
    EXPECT_EQ(records[2].value("note").toString(), notes[2]);
    EXPECT_EQ(reportOfStateFile(path("out/bus17.csv")), QStringLiteral("17"));
    EXPECT_EQ(reportOfStateFile(path("out/Bus_19.csv")), QStringLiteral("19"));
    EXPECT_FALSE(QFileInfo::exists(path("out/bus-18.a.csv")));
    EXPECT_EQ(sims[1]->received(), QString()) << "a printer not picked is not spoken to";
    const QStringList rows = summaryRows(run.err, labels);
    ASSERT_EQ(rows.size(), 4) << run.err.toStdString();

    // --only after the command is restore's: the parts it writes.
    ASSERT_EQ(runCli({"--fleet", fleet(), "--only", "bus17", "backup", path("p.json")}).exitCode,
              0);
    const CliRun restore = runCli({"--fleet", fleet(), "--only", "bus-18.a", "--json", "restore",
                                   path("p.json"), "--only", "tax"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    const std::vector<QJsonObject> restored = jsonRecords(restore.out);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].value("label").toString(), QStringLiteral("bus-18.a"));
    // The first --only picked the printer and the second the part, so nothing but the tax part may
    // be written.
    EXPECT_EQ(strings(restored[0].value("written")), QStringList{"tax"});
}

TEST_F(CliFleetTest, MistakesAreRefusedBeforeAnyPortIsOpened) {
    // Two names for one device, one by its port and one through the link, so comparing the port
    // texts would not find it.
    const QString twice = path("etc/twice");
    writeFile(twice, QStringLiteral("a %1\n# isti stampac preko linka\nb %2\n")
                         .arg(sims[1]->port(), path("etc/veze/bus18"))
                         .toUtf8());
    const QString badName = path("etc/bad-name");
    writeFile(badName, QStringLiteral("ok %1\n\nbus/17 %2 napomena\n")
                           .arg(sims[0]->port(), sims[1]->port())
                           .toUtf8());
    // Some cases name real, working simulators, so only the refusal itself keeps their logs empty.
    // The port elsewhere/BUS17 does not exist: its label alone clashes with bus17, before anything
    // tries to open it.
    const Refusal cases[] = {
        {"a name --only picks that is not in the inventory",
         {"--fleet", fleet(), "--only", "bus17,bus20", "info"},
         "stampac bus20 iz --only nije u inventaru",
         false},
        {"--only before the command without an inventory",
         {"--port", sims[0]->port(), "--only", "bus17", "info"},
         "--fleet nije dat",
         true},
        {"an empty name in --only",
         {"--fleet", fleet(), "--only", "bus17,", "info"},
         "prazno ime",
         true},
        {"two lines naming one printer", {"--fleet", twice, "info"}, "isti uredjaj", false},
        {"a port the inventory names too",
         {"--fleet", fleet(), "--port", sims[2]->port(), "info"},
         "isti uredjaj",
         false},
        {"a port labelled as a printer of the inventory, letter case aside",
         {"--fleet", fleet(), "--port", path("elsewhere/BUS17"), "info"},
         "isti naziv \"BUS17\"",
         false},
        {"a bad name, with its line",
         {"--fleet", badName, "info"},
         "bad-name:3: ime \"bus/17\"",
         false},
        {"no inventory there", {"--fleet", path("etc/none"), "info"}, "fajl ne postoji", false},
        {"two inventories", {"--fleet", fleet(), "--fleet", twice, "info"}, "jednom", true},
        {"several printers into one file",
         {"--fleet", fleet(), "state", path("out/stanje.csv")},
         "mora sadrzati %p",
         true},
    };
    for (const Refusal& c : cases) {
        expectRefused(c);
    }
    // The table checks only part of this message; here both line numbers are checked, with the
    // comment line between them counted.
    const CliRun twiceRun = runCli({"--fleet", twice, "info"});
    EXPECT_TRUE(twiceRun.err.contains(QStringLiteral("%1:1 i %1:3 su isti uredjaj").arg(twice)))
        << twiceRun.err.toStdString();
    // Each test has fresh simulators, so one byte sent in any of the runs above would show here.
    for (const auto& sim : sims) {
        EXPECT_EQ(sim->received(), QString());
    }
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files).size(), 0);
}

}  // namespace
}  // namespace tarvik::testing
