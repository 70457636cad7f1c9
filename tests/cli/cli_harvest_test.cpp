// The evening harvest against simulated printers into a real database (SQLite and PostgreSQL):
// the stored rows against the simulators' saved records, nothing twice, only what was added,
// printers lost or interrupted midway, gaps and conflicts, and harvests at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/cli/harvest_e2e.h"
#include "tests/cli/stored_rows.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/e2e_support/printer_records.h"
#include "tests/e2e_support/simulator_process.h"
#include "tests/store_support/postgres_cluster.h"

namespace tarvik::testing {
namespace {

TEST_P(HarvestE2e, ThreePrintersThenNothingTwiceThenOnlyWhatWasAdded) {
    NamedPrinter bus17(dir, "bus17", madeHistory(40, 150, 1));
    NamedPrinter bus18(dir, "bus18", madeHistory(25, 80, 2));
    NamedPrinter empty(dir, "bus19", madeHistory(0, 0, 3));
    const Printers all{&bus17, &bus18, &empty};

    const CliRun first = harvest(all, url);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    auto records = recordsByPrinter(first);
    expectAdded(records, "bus17", 40, 150);
    expectAdded(records, "bus18", 25, 80);
    expectAdded(records, "bus19", 0, 0);
    EXPECT_FALSE(records["bus17"].value("database").toString().isEmpty());
    EXPECT_TRUE(first.err.contains(QStringLiteral("baza: ") + url)) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("u bazu: izvestaji +40, karte +150")))
        << first.err.toStdString();
    expectStoredAsSaved(url, all);

    const CliRun second = harvest(all, url);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    records = recordsByPrinter(second);
    for (const NamedPrinter* p : all) {
        expectAdded(records, p->name, 0, 0);
        expectStoredAsSaved(url, *p);
    }

    addToHistory(bus17.history, 3, 10, 4);
    addToHistory(empty.history, 2, 4, 5);
    bus17.restart();
    empty.restart();
    const CliRun third = harvest(all, url);
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    records = recordsByPrinter(third);
    expectAdded(records, "bus17", 3, 10);
    expectAdded(records, "bus18", 0, 0);
    expectAdded(records, "bus19", 2, 4);
    expectStoredAsSaved(url, all);
    const StoredRows rows = rowsOf(url, "bus18");
    EXPECT_EQ(rows.runs, (std::vector<QString>{"success", "success", "success"}));

    const auto status = statusByPrinter(url);
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status.at("bus17").value("last_report").toInt(), 43);
    EXPECT_EQ(status.at("bus17").value("last_ticket").toInt(), 160);
    EXPECT_EQ(status.at("bus19").value("last_report").toInt(), 2);
    EXPECT_EQ(status.at("bus18").value("outcome").toString(), QStringLiteral("success"));
}

// A printer whose simulator ends in the middle of its tickets stores nothing but its run; the
// others complete, and the next run completes it.
TEST_P(HarvestE2e, APrinterLostMidwayStoresNothingAndTheNextRunCompletesIt) {
    NamedPrinter bus17(dir, "bus17", madeHistory(20, 60, 6));
    // A millisecond and more per answer keeps its walk long enough to be cut.
    NamedPrinter lost(dir, "bus18", madeHistory(30, 1500, 7), {"--think-ms", "3"});
    NamedPrinter bus19(dir, "bus19", madeHistory(10, 30, 8));
    const Printers all{&bus17, &lost, &bus19};
    QProcess cli;
    cli.start(QStringLiteral(TARVIK_CLI_PATH),
              harvestArguments(all, url, {"--trace", path("trace.txt")}));
    ASSERT_TRUE(cli.waitForStarted());
    ASSERT_TRUE(waitForTrace(path("trace.txt"), QStringLiteral(" bus18 -> B1 ")));
    lost.stop();
    ASSERT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 3);
    const CliRun run = resultOf(cli);
    auto records = recordsByPrinter(run);
    expectAdded(records, "bus17", 20, 60);
    expectAdded(records, "bus19", 10, 30);
    EXPECT_EQ(records["bus18"].value("outcome").toString(), QStringLiteral("no-reply"));
    EXPECT_EQ(records["bus18"].value("reports_added").toInt(), 0);
    const StoredRows rows = rowsOf(url, "bus18");
    EXPECT_EQ(rows.reportRows, 0);
    EXPECT_EQ(rows.ticketRows, 0);
    EXPECT_FALSE(rows.state.has_value());
    EXPECT_EQ(rows.runs, std::vector<QString>{"no-reply"});
    expectStoredAsSaved(url, bus17);
    expectStoredAsSaved(url, bus19);
    EXPECT_EQ(statusByPrinter(url).at("bus18").value("outcome").toString(),
              QStringLiteral("no-reply"));

    lost.start();
    const CliRun next = harvest(all, url);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    records = recordsByPrinter(next);
    expectAdded(records, "bus18", 30, 1500);
    expectAdded(records, "bus17", 0, 0);
    expectStoredAsSaved(url, all);
}

// SIGTERM while two printers read their tickets: the one already done is stored, the two
// interrupted store nothing but their runs; the next run completes them.
TEST_P(HarvestE2e, SigtermMidwayStoresOnlyThePrintersThatEnded) {
    NamedPrinter done(dir, "bus17", madeHistory(5, 10, 9));
    NamedPrinter slow(dir, "bus18", madeHistory(30, 1500, 10), {"--think-ms", "3"});
    NamedPrinter slower(dir, "bus19", madeHistory(30, 1500, 11), {"--think-ms", "3"});
    const Printers all{&done, &slow, &slower};
    const QString trace = path("trace.txt");
    QProcess cli;
    cli.start(QStringLiteral(TARVIK_CLI_PATH), harvestArguments(all, url, {"--trace", trace}));
    ASSERT_TRUE(cli.waitForStarted());
    ASSERT_TRUE(waitForTrace(trace, QStringLiteral(" bus17 -> 10 ")));
    ASSERT_TRUE(waitForTrace(trace, QStringLiteral(" bus18 -> B1 ")));
    ASSERT_TRUE(waitForTrace(trace, QStringLiteral(" bus19 -> B1 ")));
    ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 130);
    const CliRun run = resultOf(cli);
    auto records = recordsByPrinter(run);
    expectAdded(records, "bus17", 5, 10);
    expectStoredAsSaved(url, done);
    for (const QString name : {"bus18", "bus19"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(records[name].value("outcome").toString(), QStringLiteral("interrupted"));
        const StoredRows rows = rowsOf(url, name);
        EXPECT_EQ(rows.reportRows + rows.ticketRows, 0);
        EXPECT_EQ(rows.runs, std::vector<QString>{"interrupted"});
    }

    const CliRun next = harvest(all, url);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    records = recordsByPrinter(next);
    expectAdded(records, "bus17", 0, 0);
    expectAdded(records, "bus18", 30, 1500);
    expectAdded(records, "bus19", 30, 1500);
    expectStoredAsSaved(url, all);
}

// A printer that skips numbers (inside the range and at its end) leaves gaps; one that changes
// old reports leaves conflicts within its history: the last one held, read again on the next
// run, makes that run read from number 1 and find an older one too; --recheck finds them again.
// Both are named in the run and listed by harvest-status; the held reports stay.
TEST_P(HarvestE2e, GapsAndConflictsAreRecordedAndListed) {
    PrinterHistory skipping = madeHistory(30, 40, 12);
    for (const int n : {5, 6, 12}) {
        skipping.reports.erase(n);
    }
    skipping.tickets.erase(17);
    // The state names report 33 as open: 31 and 32 are past the printer's last one.
    skipping.state.report = 33;
    NamedPrinter skips(dir, "bus20", skipping);
    NamedPrinter changes(dir, "bus21", madeHistory(30, 40, 13));
    const Printers both{&skips, &changes};

    const CliRun first = harvest(both, url);
    ASSERT_EQ(first.exitCode, 4) << first.err.toStdString();
    auto records = recordsByPrinter(first);
    EXPECT_EQ(records["bus20"].value("status").toInt(), 4);
    EXPECT_EQ(records["bus20"].value("outcome").toString(), QStringLiteral("needs-attention"));
    EXPECT_EQ(records["bus20"].value("attention").toArray(),
              (QJsonArray{QJsonObject{{"code", "gaps"},
                                      {"text", "praznine: izvestaji 5-6, 12, 31-32, karte 17"}}}));
    EXPECT_EQ(numbers(records["bus20"].value("report_gaps")), (std::vector<int>{5, 6, 12, 31, 32}));
    EXPECT_EQ(numbers(records["bus20"].value("ticket_gaps")), std::vector<int>{17});
    EXPECT_EQ(records["bus20"].value("reports_added").toInt(), 27);
    EXPECT_TRUE(first.err.contains(
        QStringLiteral("bus20: paznja: praznine: izvestaji 5-6, 12, 31-32, karte 17")))
        << first.err.toStdString();
    expectStoredAsSaved(url, skips);
    expectAdded(records, "bus21", 30, 40);
    EXPECT_EQ(records["bus21"].value("attention").toArray(), QJsonArray());

    const DailyReportRecord heldSeven = changes.history.reports.at(7);
    const DailyReportRecord heldLast = changes.history.reports.at(30);
    changes.history.reports.at(7).amount += 100;
    changes.history.reports.at(30).tickets += 1;
    changes.restart();
    const CliRun second = harvest({&changes}, url);
    ASSERT_EQ(second.exitCode, 4) << second.err.toStdString();
    records = recordsByPrinter(second);
    EXPECT_EQ(
        records["bus21"].value("attention").toArray(),
        (QJsonArray{QJsonObject{{"code", "conflicts"}, {"text", "sukobi: izvestaji 7, 30"}}}));
    EXPECT_EQ(numbers(records["bus21"].value("report_conflicts")), (std::vector<int>{7, 30}));
    EXPECT_EQ(records["bus21"].value("reports_added").toInt(), 0);
    EXPECT_EQ(records["bus21"].value("history").toInt(), 1);
    EXPECT_FALSE(records["bus21"].value("new_history").toBool());
    EXPECT_TRUE(
        second.err.contains(QStringLiteral("bus21: izvestaj 30 u uredjaju nije kao u "
                                           "bazi: citaju se izvestaji i karte od broja 1")))
        << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("sukobi: izvestaji 7, 30")))
        << second.err.toStdString();

    const CliRun recheck = harvest({&changes}, url, {"--recheck"});
    ASSERT_EQ(recheck.exitCode, 4) << recheck.err.toStdString();
    records = recordsByPrinter(recheck);
    const std::vector<int> conflicts = numbers(records["bus21"].value("report_conflicts"));
    EXPECT_NE(std::find(conflicts.begin(), conflicts.end(), 7), conflicts.end());
    EXPECT_EQ(records["bus21"].value("reports_added").toInt(), 0);
    EXPECT_EQ(records["bus21"].value("tickets_added").toInt(), 0);

    const StoredRows rows = rowsOf(url, "bus21");
    EXPECT_EQ(rows.reports.at(7), heldSeven);
    EXPECT_EQ(rows.reports.at(30), heldLast);

    const auto status = statusByPrinter(url, 4);
    EXPECT_EQ(numbers(status.at("bus20").value("open_report_gaps")),
              (std::vector<int>{5, 6, 12, 31, 32}));
    EXPECT_EQ(numbers(status.at("bus20").value("open_ticket_gaps")), std::vector<int>{17});
    EXPECT_EQ(numbers(status.at("bus21").value("report_conflicts")), (std::vector<int>{7, 30}));
    const CliRun lines = runCli({"harvest-status", "--db", url});
    ASSERT_EQ(lines.exitCode, 4) << lines.err.toStdString();
    EXPECT_TRUE(lines.out.contains(
        QStringLiteral("praznine: izvestaji 5-6, 12, 31-32, karte 17; sukobi: izvestaji nema, "
                       "karte nema; paznja: praznine: izvestaji 5-6, 12, 31-32, karte 17")))
        << lines.out.toStdString();
    EXPECT_TRUE(lines.out.contains(QStringLiteral("sukobi: izvestaji 7, 30, karte nema")))
        << lines.out.toStdString();
}

// A printer slower than the reply timer on some requests, copies of replies and lost
// requests: the chains still read every record once.
TEST_P(HarvestE2e, LineFaultsStillStoreEveryRecordOnce) {
    NamedPrinter faulty(
        dir, "bus22", madeHistory(12, 30, 14),
        {"--pause-request", "a1:4", "--pause-ms", "6500", "--copy-reply", "b1:7x2",
         "--drop-request", "b1:11", "--drop-request", "91:5", "--duplicate-every", "9"});
    const CliRun run = harvest({&faulty}, url, {"--trace", path("trace.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectAdded(recordsByPrinter(run), "bus22", 12, 30);
    expectStoredAsSaved(url, faulty);
    // The slow answer and the lost requests were each sent again.
    EXPECT_GE(readText(path("trace.txt")).count(QStringLiteral("== ponovno slanje")), 3);
}

// A database that cannot be opened is refused before any port is opened.
TEST_P(HarvestE2e, ADatabaseThatCannotBeOpenedIsAFileError) {
    NamedPrinter bus17(dir, "bus17", madeHistory(2, 2, 15), {"--log", path("frames.log")});
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString bad = QString::fromLatin1(GetParam()) == QStringLiteral("sqlite")
                            ? QStringLiteral("sqlite:") + path("plain/h.sqlite")
                            : QStringLiteral("postgresql://nobody@127.0.0.1:1/none");
    for (const QString& command : {QStringLiteral("harvest"), QStringLiteral("harvest-status")}) {
        expectRefused({"a database that cannot be opened",
                       {"--port", bus17.port(), "--json", command, "--db", bad},
                       "",
                       false});
    }
    EXPECT_TRUE(requestsReceived(path("frames.log")).empty())
        << readText(path("frames.log")).toStdString();
}

// Mistakes in the harvest's arguments, and a password in the database's URL, are refused
// before any port is opened; the password is never repeated.
TEST(HarvestArguments, MistakesAreRefusedBeforeAnyPortIsOpened) {
    QTemporaryDir dir;
    NamedPrinter bus17(dir, "bus17", madeHistory(2, 2, 16), {"--log", dir.filePath("frames.log")});
    const QString port = bus17.port();
    const QString db = QStringLiteral("sqlite:") + dir.filePath("h.sqlite");
    const Refusal cases[] = {
        {"--db for another command", {"--port", port, "info", "--db", db}, "--db vazi samo", true},
        {"--recheck for harvest-status", {"harvest-status", "--recheck"}, "--recheck vazi", true},
        {"an empty --db", {"--port", port, "harvest", "--db", ""}, "--db trazi URL", true},
        {"a harvest without a printer", {"harvest", "--db", db}, "nedostaje --port", true},
        {"a harvest with an argument", {"--port", port, "harvest", "x.csv"}, "trazi 0", true},
        {"a password in the URL",
         {"--port", port, "harvest", "--db", "postgresql://kasa:tajna@127.0.0.1/berba"},
         "Lozinka ne sme",
         false},
    };
    for (const Refusal& c : cases) {
        expectRefused(c);
        EXPECT_FALSE(runCli(c.args).err.contains(QStringLiteral("tajna")));
    }
    EXPECT_TRUE(requestsReceived(dir.filePath("frames.log")).empty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("h.sqlite")));
}

INSTANTIATE_TEST_SUITE_P(Databases, HarvestE2e, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// Two harvests into one PostgreSQL at once: of different printers, and of the same printer
// (two simulators with one name and one history, as from two machines): no row twice, none
// lost.
TEST(HarvestPostgres, TwoHarvestsAtOnce) {
    QTemporaryDir dir;
    const ScratchPostgresDatabase database;
    const QString url = database.url();
    ASSERT_FALSE(url.isEmpty());
    std::vector<std::unique_ptr<NamedPrinter>> printers;
    for (int i = 0; i < 4; ++i) {
        printers.push_back(std::make_unique<NamedPrinter>(dir, QStringLiteral("bus3%1").arg(i),
                                                          madeHistory(60, 400, 20 + i)));
    }
    NamedPrinter twinA(dir, "bus40", madeHistory(60, 400, 30), {}, "a");
    NamedPrinter twinB(dir, "bus40", madeHistory(60, 400, 30), {}, "b");
    const std::vector<Printers> runs{
        {printers[0].get(), printers[1].get(), &twinA},
        {printers[2].get(), printers[3].get(), &twinB},
    };
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Printers& p : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(TARVIK_CLI_PATH), harvestArguments(p, url));
    }
    int twinReports = 0;
    int twinTickets = 0;
    for (auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(240000));
        const CliRun run = resultOf(*process);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto records = recordsByPrinter(run);
        twinReports += records.at("bus40").value("reports_added").toInt();
        twinTickets += records.at("bus40").value("tickets_added").toInt();
        EXPECT_TRUE(records.at("bus40").value("report_conflicts").toArray().isEmpty());
    }
    EXPECT_EQ(twinReports, 60);
    EXPECT_EQ(twinTickets, 400);
    for (const auto& p : printers) {
        expectStoredAsSaved(url, *p);
    }
    expectStoredAsSaved(url, twinA);
}

}  // namespace
}  // namespace tarvik::testing
