// One printer's harvest in this process, against a simulated printer and a database kept in
// memory: what it reads, what it hands to the database, and what it records when it fails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include "cli/harvest.h"
#include "cli/printer_job.h"
#include "platform/frame_trace.h"
#include "platform/qt_regional.h"
#include "tests/e2e_support/printer_history.h"
#include "tests/e2e_support/simulator_process.h"

namespace tarvik::cli {
namespace {

using testing::PrinterHistory;

// Runs a PrinterJob with the steps of a Harvest inside the test process, while the printer is a
// simulator process reached through its port name. The fixture's harvest method joins them and
// waits in an event loop until the harvest is over. MemoryDatabase keeps what it is given, so a
// test can compare it with the history the simulator was started from. A complete reading goes to
// store, a failed one to recordRun, and a failed store is followed by recordRun as well. The
// fixture keeps one job, so its message and result fields must be checked before the next harvest
// replaces it.
struct RecordedRun {
    QString printer;
    QString outcome;
    QString message;
};

// A database in memory: held numbers set by the test, harvests and runs kept as given.
class MemoryDatabase : public HarvestDatabase {
  public:
    // Gives the same numbers whichever printer is asked for, and writes through the error pointer,
    // which therefore must not be null.
    HeldNumbers held(const QString& /*printer*/, QString* error) override {
        error->clear();
        return heldNumbers;
    }
    // A set storeError ends the call before the harvest is kept, so harvests holds only what was
    // stored successfully.
    StoredHarvest store(const PrinterHarvest& harvest, QString* error) override {
        *error = storeError;
        if (!storeError.isEmpty()) {
            return {};
        }
        // Kept before the run id is taken from the size, so the first stored harvest gets run id
        // 1.
        harvests.push_back(harvest);
        StoredHarvest stored;
        stored.runId = static_cast<qint64>(harvests.size());
        stored.reportsAdded = static_cast<int>(harvest.reports.size());
        stored.ticketsAdded = static_cast<int>(harvest.tickets.size());
        // The same gaps are reported for every harvest. The job still ends with Success while
        // attention is empty, so gaps alone do not make a run need a person.
        stored.reportGaps = {5, 6, 7};
        stored.attention = attention;
        return stored;
    }
    bool recordRun(const QString& printer, const QString& /*port*/, const QString& /*note*/,
                   const QDateTime& started, const QDateTime& ended, const QString& outcome,
                   const QString& message, QString* /*error*/) override {
        // Equal times are allowed, since a run can begin and end within one tick of the clock. A
        // failed check does not return, so the run is still kept for the test to look at.
        EXPECT_LE(started, ended);
        runs.push_back({printer, outcome, message});
        return true;
    }
    // Fixed answers: no printers here, and below a rename that fails without writing a message.
    std::vector<PrinterStatus> status(QString* /*error*/) override { return {}; }
    bool rename(const QString& /*from*/, const QString& /*to*/, QString* /*error*/) override {
        return false;
    }

    // Left at its default, it stands for a printer of which nothing is held yet.
    HeldNumbers heldNumbers;
    // Empty lets store succeed; any other text makes it fail with that text as the error.
    QString storeError;
    // What the store says needs a person to look at.
    std::vector<RunAttention> attention;
    std::vector<PrinterHarvest> harvests;
    std::vector<RecordedRun> runs;
};

// The job is declared last and so destroyed first, while the trace and the regional object it was
// given still exist.
class HarvestJobTest : public ::testing::Test {
  protected:
    // An event loop needs an application object, and a process may have only one, so it is made
    // just when none exists yet.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            // QCoreApplication keeps referring to argc and argv, so these are static and live as
            // long as the application does.
            static int argc = 1;
            static char name[] = "harvest_job_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    // Harvests the printer on the port into the database; the job's status.
    Status harvest(const QString& port, MemoryDatabase& database, bool recheck = false) {
        Harvest harvest(database, QStringLiteral("memory:"), recheck);
        // Destroys the job of an earlier call. The new one stays after the return, because the
        // tests read its message, outcome and result fields.
        job = std::make_unique<PrinterJob>(
            Printer{port, QStringLiteral("bus17"), QStringLiteral("zadnja vrata"), port}, trace,
            regional);
        QEventLoop loop;
        // Set before start, so that the end of the job cannot be missed. The loop is quit by the
        // callback handed to finished and not by onFinished itself, so the status is read only
        // after finished has called back.
        job->onFinished = [&] { harvest.finished(*job, [&] { loop.quit(); }); };
        job->start(harvest.steps(*job));
        // Ends the wait after two minutes if the job never finishes. With the loop as receiver, a
        // timer still pending when this method returns has nothing left to call.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return job->status();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    FrameTrace trace;
    QtRegional regional;
    std::unique_ptr<PrinterJob> job;
};

// All cases read one simulator, each into a new database. With 30 reports and 100 tickets held,
// the harvest reads reports 30 to 40 and tickets 100 to 120: the last number held is read again,
// so that it can be compared with the held record.
TEST_F(HarvestJobTest, ReadsTheRangesAfterWhatIsHeldWithStateAndTotals) {
    PrinterHistory history = testing::madeHistory(40, 120, 3);
    // Report 30 with its amount one higher: the number fits the case that holds 30 reports, but
    // the content does not, which sends both kinds back to number 1.
    DailyReportRecord otherReport = history.reports.at(30);
    otherReport.amount += 1;
    const struct {
        const char* what;
        HeldNumbers held;
        bool recheck;
        NumberRange reports;
        NumberRange tickets;
        int notes;
    } cases[] = {
        {"nothing held", {0, 0}, false, {1, 40}, {1, 120}, 0},
        {"some held", {30, 100}, false, {30, 40}, {100, 120}, 0},
        {"all held", {40, 120}, false, {40, 40}, {120, 120}, 0},
        {"numbering went back", {60, 500}, false, {1, 40}, {1, 120}, 2},
        {"recheck", {40, 120}, true, {1, 40}, {1, 120}, 0},
        {"the last report held reads otherwise: both kinds from 1",
         {30, 100, 1, otherReport, history.tickets.at(100)},
         false,
         {1, 40},
         {1, 120},
         1},
        {"the last ticket held reads as held",
         {30, 100, 1, std::nullopt, history.tickets.at(100)},
         false,
         {30, 40},
         {100, 120},
         0},
    };
    ASSERT_TRUE(testing::writeStateFile(path("state"), history));
    testing::SimulatorProcess sim({"--state", path("state")});
    ASSERT_FALSE(sim.portName().isEmpty()) << sim.error().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDatabase database;
        database.heldNumbers = c.held;
        ASSERT_EQ(harvest(sim.portName(), database, c.recheck), Success)
            << job->message().toStdString();
        ASSERT_EQ(database.harvests.size(), 1u);
        // A stored harvest has its run id from store, so no separate run may be recorded.
        EXPECT_TRUE(database.runs.empty());
        const PrinterHarvest& got = database.harvests[0];
        EXPECT_EQ(got.printer, QStringLiteral("bus17"));
        EXPECT_EQ(got.note, QStringLiteral("zadnja vrata"));
        EXPECT_EQ(got.port, sim.portName());
        EXPECT_LE(got.started, got.ended);
        EXPECT_EQ(got.state, history.state);
        EXPECT_EQ(got.conductors, history.conductors);
        EXPECT_EQ(got.reportRange.from, c.reports.from);
        EXPECT_EQ(got.reportRange.to, c.reports.to);
        EXPECT_EQ(got.ticketRange.from, c.tickets.from);
        EXPECT_EQ(got.ticketRange.to, c.tickets.to);
        std::vector<DailyReportRecord> reports;
        // Both ends belong to the range: 30 to 40 is 11 reports.
        for (int n = c.reports.from; n <= c.reports.to; ++n) {
            reports.push_back(history.reports.at(n));
        }
        std::vector<TicketRecord> tickets;
        for (int n = c.tickets.from; n <= c.tickets.to; ++n) {
            tickets.push_back(history.tickets.at(n));
        }
        EXPECT_EQ(got.reports, reports);
        EXPECT_EQ(got.tickets, tickets);
        EXPECT_EQ(got.notes.size(), c.notes);
        EXPECT_EQ(job->notes(), got.notes);
        // The counts come from the store's answer, and MemoryDatabase counts every record it is
        // given, the one read again included: 30 and 100 held gives +11 and +21.
        EXPECT_EQ(job->resultSummary(), QStringLiteral("u bazu: izvestaji +%1, karte +%2")
                                            .arg(reports.size())
                                            .arg(tickets.size()));
        EXPECT_FALSE(got.amountPending);
        EXPECT_EQ(job->resultFields().value("reports_added").toInt(),
                  static_cast<int>(reports.size()));
    }
}

// Reports and tickets the printer skips are missing from what is stored, the range still
// names them; an empty printer reads nothing but its state and totals.
TEST_F(HarvestJobTest, SkippedNumbersAndAnEmptyPrinter) {
    PrinterHistory history = testing::madeHistory(20, 30, 4);
    // Numbers 3 and 4 lie inside the range and 20 at its end. The printer's state is left as it
    // was, so the range must still end at 20 though no such report can be read.
    for (const int n : {3, 4, 20}) {
        history.reports.erase(n);
    }
    history.tickets.erase(30);
    ASSERT_TRUE(testing::writeStateFile(path("skips"), history));
    testing::SimulatorProcess skips({"--state", path("skips")});
    MemoryDatabase database;
    ASSERT_EQ(harvest(skips.portName(), database), Success) << job->message().toStdString();
    ASSERT_EQ(database.harvests.size(), 1u);
    const PrinterHarvest& got = database.harvests[0];
    EXPECT_EQ(got.reportRange.to, 20);
    EXPECT_EQ(got.ticketRange.to, 30);
    std::vector<int> numbers;
    for (const DailyReportRecord& r : got.reports) {
        numbers.push_back(r.number);
    }
    std::vector<int> expected;
    // Of the 20 reports 17 are left. The lists are compared in order, so the harvest must also
    // keep the order of the numbers.
    for (const auto& [n, r] : history.reports) {
        expected.push_back(n);
    }
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(got.tickets.size(), 29u);

    testing::SimulatorProcess blank({"--blank"});
    MemoryDatabase empty;
    ASSERT_EQ(harvest(blank.portName(), empty), Success) << job->message().toStdString();
    ASSERT_EQ(empty.harvests.size(), 1u);
    EXPECT_TRUE(empty.harvests[0].reports.empty());
    EXPECT_TRUE(empty.harvests[0].tickets.empty());
    // The plan for a printer without closed reports runs from 1 to 0, which has to count as empty.
    EXPECT_TRUE(empty.harvests[0].reportRange.empty());
    EXPECT_EQ(empty.harvests[0].conductors.size(), 9u);
}

// A printer that fails stores nothing but its run, under the outcome --json names; a store that
// fails is the printer's failure with the database's message.
TEST_F(HarvestJobTest, FailuresRecordTheRunOnly) {
    testing::SimulatorProcess silent({"--drop-every", "1"});
    MemoryDatabase database;
    EXPECT_EQ(harvest(silent.portName(), database), NoReply);
    EXPECT_TRUE(database.harvests.empty());
    ASSERT_EQ(database.runs.size(), 1u);
    EXPECT_EQ(database.runs[0].outcome, QStringLiteral("no-reply"));
    EXPECT_EQ(database.runs[0].message, job->message());
    // toInt gives 0 for an absent field too, so this only rules out that additions are claimed.
    EXPECT_EQ(job->resultFields().value("reports_added").toInt(), 0);

    // Refused again and again in the middle of the tickets walk: named with its step and
    // ticket.
    ASSERT_TRUE(testing::writeStateFile(path("refusing"), testing::madeHistory(5, 20, 5)));
    testing::SimulatorProcess refusing(
        {"--state", path("refusing"), "--refuse-request", "b1:12x100"});
    MemoryDatabase refused;
    EXPECT_EQ(harvest(refusing.portName(), refused), Refused);
    // The tickets read before the refused one are not stored either: a harvest is handed over
    // whole or not at all.
    EXPECT_TRUE(refused.harvests.empty());
    ASSERT_EQ(refused.runs.size(), 1u);
    EXPECT_EQ(refused.runs[0].outcome, QStringLiteral("refused"));
    EXPECT_EQ(refused.runs[0].message,
              QStringLiteral("Pokusajte ponovo!!! (korak tickets, karta 12, odbijeno 5 puta)"));

    testing::SimulatorProcess working;
    MemoryDatabase failing;
    failing.storeError = QStringLiteral("baza je zakljucana");
    // The status is the same as for a printer that refuses; only the outcome, "database" instead
    // of "refused", tells the two apart.
    EXPECT_EQ(harvest(working.portName(), failing), Refused);
    EXPECT_EQ(job->message(), failing.storeError);
    EXPECT_EQ(job->outcome(), QStringLiteral("database"));
    ASSERT_EQ(failing.runs.size(), 1u);
    EXPECT_EQ(failing.runs[0].outcome, QStringLiteral("database"));
    EXPECT_EQ(failing.runs[0].message, failing.storeError);
}

// A stored harvest that needs a person to look at it ends with NeedsAttention, the texts as
// its message and the list in its result.
TEST_F(HarvestJobTest, WhatTheStoreFindsIsAttention) {
    testing::SimulatorProcess sim;
    MemoryDatabase database;
    database.attention = {{"gaps", "praznine: izvestaji 5-7"}, {"conflicts", "sukobi: karte 9"}};
    // The store succeeds here, so the status reports on what was stored and not on a failed
    // reading.
    EXPECT_EQ(harvest(sim.portName(), database), NeedsAttention) << job->message().toStdString();
    EXPECT_EQ(job->outcome(), QStringLiteral("needs-attention"));
    // The texts are joined in the order the store gave them.
    EXPECT_EQ(job->message(), QStringLiteral("praznine: izvestaji 5-7; sukobi: karte 9"));
    const QJsonArray attention = job->resultFields().value("attention").toArray();
    ASSERT_EQ(attention.size(), 2);
    EXPECT_EQ(attention[1].toObject().value("code").toString(), QStringLiteral("conflicts"));
    EXPECT_EQ(attention[1].toObject().value("text").toString(), QStringLiteral("sukobi: karte 9"));
}

}  // namespace
}  // namespace tarvik::cli
