// A harvest against printers and a database that get in its way, end to end on SQLite and
// PostgreSQL: "try again" refusals asked again, a printer that keeps refusing named with its
// step and record, a port another program holds recorded as busy, and a database lock that
// holds up only the printer whose look-up waits on it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <memory>

#include "store/harvest_database.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/harvest_e2e.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/store_support/raw_database.h"

namespace tarvik::testing {
namespace {

using HarvestFaultsE2e = HarvestE2e;

// The trace's complete lines, each split at its blanks: time, printer, direction, code, ...
std::vector<QStringList> traceLines(const QString& trace) {
    QString text = readText(trace);
    text.truncate(text.lastIndexOf(QLatin1Char('\n')) + 1);
    std::vector<QStringList> lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        lines.push_back(line.split(QLatin1Char(' ')));
    }
    return lines;
}

bool isFrame(const QStringList& line, const QString& printer, const char* direction) {
    return line.size() > 3 && line[1] == printer && line[2] == QLatin1String(direction);
}

// The requests the printer's line sent after the first answer under `code` it received; -1
// while no such answer came.
int requestsAfter(const QString& trace, const QString& answered, const QString& code,
                  const QString& printer) {
    int sent = -1;
    for (const QStringList& line : traceLines(trace)) {
        if (sent < 0 && isFrame(line, answered, "<-") && line[3] == code) {
            sent = 0;
        } else if (sent >= 0 && isFrame(line, printer, "->")) {
            ++sent;
        }
    }
    return sent;
}

// How often the trace shows the request frame sent, its bytes as the trace writes them.
qsizetype timesSent(const QString& trace, const QString& frame) {
    return readText(trace).count(QStringLiteral(": ") + frame + QLatin1Char('\n'));
}

// A ticket refused once, a report refused four times in a row and a conductor's totals refused
// once are each asked again: every record is stored once, as the printer holds it.
TEST_P(HarvestFaultsE2e, ATryAgainRefusalMidWalkIsAskedAgain) {
    NamedPrinter refusing(
        dir, "bus40", madeHistory(20, 60, 70),
        {"--refuse-request", "b1:17", "--refuse-request", "a1:5x4", "--refuse-request", "91:3"});
    const QString trace = path("trace.txt");
    const CliRun run = harvest({&refusing}, url, {"--trace", trace});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectAdded(recordsByPrinter(run), "bus40", 20, 60);
    expectStoredAsSaved(url, refusing);
    EXPECT_EQ(timesSent(trace, QStringLiteral("5F B1 02 11 00 0D")), 2);
    EXPECT_EQ(timesSent(trace, QStringLiteral("5F A1 02 05 00 0D")), 5);
    EXPECT_EQ(timesSent(trace, QStringLiteral("5F 91 01 03 0D")), 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "bus40: uredjaj je odgovorio \"Pokusajte ponovo!!!\" (korak tickets, karta 17); zahtev "
        "se salje ponovo")))
        << run.err.toStdString();
}

// A report refused five times fails its printer, named with the step and the report; it stores
// nothing but its run, and the other printer is stored.
TEST_P(HarvestFaultsE2e, APrinterThatKeepsRefusingIsNamedWithItsStepAndRecord) {
    NamedPrinter keeps(dir, "bus41", madeHistory(20, 60, 71), {"--refuse-request", "a1:9x100"});
    NamedPrinter fine(dir, "bus42", madeHistory(6, 20, 72));
    const QString trace = path("trace.txt");
    const CliRun run = harvest({&keeps, &fine}, url, {"--trace", trace});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QString message =
        QStringLiteral("Pokusajte ponovo!!! (korak reports, izvestaj 9, odbijeno 5 puta)");
    auto records = recordsByPrinter(run);
    EXPECT_EQ(records["bus41"].value("outcome").toString(), QStringLiteral("refused"));
    EXPECT_EQ(records["bus41"].value("message").toString(), message);
    EXPECT_TRUE(run.err.contains(QStringLiteral("bus41: ") + message)) << run.err.toStdString();
    EXPECT_EQ(timesSent(trace, QStringLiteral("5F A1 02 09 00 0D")), 5);
    const StoredRows nothing = rowsOf(url, "bus41");
    EXPECT_EQ(nothing.reportRows + nothing.ticketRows, 0);
    EXPECT_EQ(nothing.runs, std::vector<QString>{"refused"});
    expectAdded(records, "bus42", 6, 20);
    expectStoredAsSaved(url, fine);
    EXPECT_EQ(statusByPrinter(url).at("bus41").value("message").toString(), message);
}

// A harvest stores everything; a second one finds the port held by another program (as by a
// harvest still running): it is recorded busy, nothing of the printer is asked or changed, and
// harvest-status shows the harvest that stored beside the busy one.
TEST_P(HarvestFaultsE2e, ABusyPortIsRecordedBusyBesideTheLastCompletedHarvest) {
    NamedPrinter bus(dir, "bus43", madeHistory(10, 30, 73), {"--log", path("frames.log")});
    ASSERT_EQ(harvest({&bus}, url).exitCode, 0);
    const QString completed = statusByPrinter(url).at("bus43").value("last_run").toString();
    ASSERT_TRUE(leaveLogged(path("frames.log")));
    const qsizetype requests = readText(path("frames.log")).count(QStringLiteral(" RX "));
    {
        QSerialPort holder(bus.port());
        ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
        const CliRun busy = harvest({&bus}, url);
        EXPECT_EQ(busy.exitCode, 3) << busy.err.toStdString();
        const QJsonObject record = recordsByPrinter(busy)["bus43"];
        EXPECT_EQ(record.value("outcome").toString(), QStringLiteral("busy"));
        EXPECT_EQ(record.value("status").toInt(), 3);
        EXPECT_TRUE(record.value("message").toString().contains(QStringLiteral("je zauzet")))
            << record.value("message").toString().toStdString();
    }
    EXPECT_EQ(readText(path("frames.log")).count(QStringLiteral(" RX ")), requests);
    const StoredRows rows = rowsOf(url, "bus43");
    EXPECT_EQ(rows.runs, (std::vector<QString>{"success", "busy"}));
    expectStoredAsSaved(url, bus);

    const QJsonObject status = statusByPrinter(url).at("bus43");
    EXPECT_EQ(status.value("outcome").toString(), QStringLiteral("busy"));
    EXPECT_EQ(status.value("last_completed").toString(), completed);
    const CliRun lines = runCli({"harvest-status", "--db", url});
    EXPECT_TRUE(lines.out.contains(QStringLiteral(" busy (Port ")) &&
                lines.out.contains(QStringLiteral("; poslednja uspesna berba ")))
        << lines.out.toStdString();
}

// The database refuses the daily reports (a trigger of the test's own): the printer that has
// some fails as a database failure, not as a printer's refusal, and its run is recorded so; the
// printer without reports is stored.
TEST_P(HarvestFaultsE2e, ADatabaseThatRefusesTheRecordsIsADatabaseFailure) {
    NamedPrinter refused(dir, "bus44", madeHistory(6, 20, 74));
    NamedPrinter empty(dir, "bus45", madeHistory(0, 0, 75));
    QString error;
    ASSERT_NE(HarvestDatabase::open(url, &error), nullptr) << error.toStdString();
    {
        RawDatabase raw(url);
        ASSERT_TRUE(raw.isOpen());
        ASSERT_TRUE(
            raw.postgresql()
                ? raw.run(QStringLiteral(
                      "CREATE FUNCTION refuse_reports() RETURNS trigger LANGUAGE plpgsql AS "
                      "$$ BEGIN RAISE EXCEPTION 'izvestaji se ne primaju'; END $$")) &&
                      raw.run(QStringLiteral("CREATE TRIGGER refuse_reports BEFORE INSERT ON "
                                             "daily_reports FOR EACH ROW EXECUTE FUNCTION "
                                             "refuse_reports()"))
                : raw.run(QStringLiteral(
                      "CREATE TRIGGER refuse_reports BEFORE INSERT ON daily_reports BEGIN "
                      "SELECT RAISE(ABORT, 'izvestaji se ne primaju'); END")));
    }
    const CliRun run = harvest({&refused, &empty}, url);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    auto records = recordsByPrinter(run);
    const QJsonObject& failed = records["bus44"];
    EXPECT_EQ(failed.value("outcome").toString(), QStringLiteral("database"));
    EXPECT_EQ(failed.value("status").toInt(), 1);
    EXPECT_TRUE(
        failed.value("message").toString().contains(QStringLiteral("izvestaji se ne "
                                                                   "primaju")))
        << failed.value("message").toString().toStdString();
    const StoredRows rows = rowsOf(url, "bus44");
    EXPECT_EQ(rows.reportRows + rows.ticketRows, 0);
    EXPECT_EQ(rows.runs, std::vector<QString>{"database"});
    expectAdded(records, "bus45", 0, 0);
    EXPECT_EQ(statusByPrinter(url).at("bus44").value("outcome").toString(),
              QStringLiteral("database"));
}

// Another connection holds the database locked: SQLite's write lock (the harvest keeps its
// file in a rollback journal, whose readers wait for a writer), PostgreSQL's table locks.
class DatabaseLock {
  public:
    explicit DatabaseLock(const QString& url) : raw_(std::make_unique<RawDatabase>(url)) {
        held_ = raw_->isOpen() &&
                (raw_->postgresql()
                     ? raw_->run(QStringLiteral("BEGIN")) &&
                           raw_->run(QStringLiteral("LOCK TABLE printers, daily_reports, tickets "
                                                    "IN ACCESS EXCLUSIVE MODE"))
                     : raw_->run(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    bool held() const { return held_; }
    // Closing the connection ends its transaction and its locks.
    void release() { raw_.reset(); }

  private:
    std::unique_ptr<RawDatabase> raw_;
    bool held_ = false;
};

// Four printers at once. Three look up what the database holds and read on; then the database
// is locked, and the fourth, whose state comes late, looks it up: it waits, and asks the
// printer nothing more, while the other three lines go on exchanging. Once the lock is gone it
// reads its records, and all four are stored.
TEST_P(HarvestFaultsE2e, ADatabaseLockHoldsUpOnlyThePrinterWhoseLookUpWaits) {
    NamedPrinter late(dir, "bus50", madeHistory(10, 40, 80),
                      {"--pause-request", "c1", "--pause-ms", "3000"});
    std::vector<std::unique_ptr<NamedPrinter>> others;
    Printers all{&late};
    for (int i = 1; i <= 3; ++i) {
        others.push_back(std::make_unique<NamedPrinter>(dir, QStringLiteral("bus5%1").arg(i),
                                                        madeHistory(20, 2000, 80 + i),
                                                        QStringList{"--think-ms", "3"}));
        all.push_back(others.back().get());
    }
    const QString trace = path("trace.txt");
    QProcess cli;
    cli.start(QStringLiteral(TARVIK_CLI_PATH), harvestArguments(all, url, {"--trace", trace}));
    ASSERT_TRUE(cli.waitForStarted());
    for (const auto& other : others) {
        ASSERT_TRUE(waitForTrace(trace, QStringLiteral(" %1 -> A1 ").arg(other->name)));
    }
    DatabaseLock lock(url);
    ASSERT_TRUE(lock.held());
    // The state step of the late printer ends with the administrator's totals (0x91).
    const QString totals = QStringLiteral("91");
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& other : others) {
            if (requestsAfter(trace, late.name, totals, other->name) < 20) {
                return false;
            }
        }
        return true;
    })) << readText(trace).right(2000).toStdString();
    EXPECT_EQ(requestsAfter(trace, late.name, totals, late.name), 0);
    lock.release();

    ASSERT_TRUE(cli.waitForFinished(240000));
    const CliRun run = resultOf(cli);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectStoredAsSaved(url, all);
}

INSTANTIATE_TEST_SUITE_P(Databases, HarvestFaultsE2e, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tarvik::testing
