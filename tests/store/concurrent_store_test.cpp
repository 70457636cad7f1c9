#include <gtest/gtest.h>

#include <QProcess>
#include <latch>
#include <memory>
#include <thread>

#include "tests/store/store_fixture.h"
#include "tests/store_support/made_harvest.h"
#include "tests/store_support/raw_database.h"
#include "tests/store_support/stored_records.h"

namespace tarvik::testing {
namespace {

constexpr int kLast = 3000;

struct Writer {
    const char* printer;
    int step;
};

// Rounded up, because the last run may be a short one: a step of 700 gives (3000 + 699) / 700 = 5,
// the fifth run covering what is left after 2800.
int runsOf(int step) {
    return (kLast + step - 1) / step;
}

using ConcurrentStoreTest = StoreTest;

// Four processes on an empty database at once, two per printer with harvests that overlap
// differently: each number is stored once, by one run, and every run is recorded.
TEST_P(ConcurrentStoreTest, HarvestsAtOnceNeitherDuplicateNorLoseARow) {
    const Writer writers[] = {{"bus-1", 500}, {"bus-1", 700}, {"bus-2", 400}, {"bus-2", 600}};
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Writer& writer : writers) {
        auto process = std::make_unique<QProcess>();
        // The writer's errors go to the test's own error output, which keeps its standard output
        // free for the handshake below.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(TARVIK_STORE_WRITER),
                       {url_, QString::fromLatin1(writer.printer), QString::number(kLast),
                        QString::number(writer.step)});
        processes.push_back(std::move(process));
    }
    // All have opened (and migrated) the database before any stores.
    for (auto& process : processes) {
        ASSERT_TRUE(process->waitForStarted(10000));
        // Output may arrive in pieces, so this waits for a whole line. A writer that exits early
        // ends the loop as well, and the comparison with "ready" then fails.
        while (!process->canReadLine() && process->state() == QProcess::Running) {
            process->waitForReadyRead(60000);
        }
        ASSERT_EQ(process->readLine().trimmed(), QByteArray("ready"));
    }
    // Kept apart from the loop above: releasing each writer as soon as it is ready could let the
    // first one finish before the last has opened the database.
    for (auto& process : processes) {
        process->write("go\n");
        process->waitForBytesWritten(10000);
    }
    for (auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(240000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
    }

    RawDatabase raw(url_);
    ASSERT_TRUE(raw.isOpen());
    for (const QString& printer : {QStringLiteral("bus-1"), QStringLiteral("bus-2")}) {
        SCOPED_TRACE(printer.toStdString());
        const PrinterHarvest all = madeHarvest(printer, {1, kLast / 10}, {1, kLast});
        EXPECT_EQ(storedTickets(raw, printer), all.tickets);
        EXPECT_EQ(storedReports(raw, printer), all.reports);
        // Both writers of the printer count: 6 + 5 = 11 runs for bus-1 and 8 + 5 = 13 for bus-2.
        int runs = 0;
        for (const Writer& writer : writers) {
            runs += printer == QLatin1String(writer.printer) ? runsOf(writer.step) : 0;
        }
        // Each row counted by the one run that added it, and every run there.
        EXPECT_EQ(raw.rows(QStringLiteral("SELECT COUNT(*), SUM(r.tickets_added), "
                                          "SUM(r.reports_added), SUM(r.gaps), SUM(r.conflicts) "
                                          "FROM harvest_runs r JOIN printers p ON "
                                          "p.id = r.printer_id WHERE p.name = ?"),
                           {printer}),
                  (std::vector<QVariantList>{{runs, kLast, kLast / 10, 0, 0}}));
        // A ticket stored under a run of the other printer would drop out of this count, which the
        // sums above would not show.
        EXPECT_EQ(raw.value(QStringLiteral("SELECT COUNT(*) FROM tickets t JOIN harvest_runs r ON "
                                           "r.id = t.run_id JOIN printers p ON p.id = "
                                           "t.printer_id WHERE p.name = ? AND "
                                           "r.printer_id = t.printer_id"),
                            {printer})
                      .toInt(),
                  kLast);
    }
    EXPECT_EQ(raw.count(QStringLiteral("printers")), 2);
    EXPECT_EQ(raw.count(QStringLiteral("record_conflicts")), 0);
    EXPECT_EQ(raw.count(QStringLiteral("record_gaps")), 0);
}

// Printers of a depot stored at once, each over a connection of its own as the harvest's store
// threads do: every one is stored whole, none has to be run again, and no store waits on another
// printer's rows.
TEST_P(ConcurrentStoreTest, ADepotsPrintersStoredAtOnceAreAllStoredWithoutRetries) {
    constexpr int kPrinters = 64;
    openDatabase().reset();
    const auto printer = [](int i) { return QStringLiteral("bus-%1").arg(100 + i); };
    std::vector<StoredHarvest> stored(kPrinters);
    std::vector<QString> errors(kPrinters);
    std::latch start(kPrinters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPrinters; ++i) {
        threads.emplace_back([&, i] {
            // A connection is used on the thread that opened it: each store opens its own.
            QString error;
            auto database = HarvestDatabase::open(url_, &error);
            start.arrive_and_wait();
            if (!database) {
                errors[i] = error;
                return;
            }
            stored[i] = database->store(madeHarvest(printer(i), {1, 30}, {1, 600}), &errors[i]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    RawDatabase raw(url_);
    ASSERT_TRUE(raw.isOpen());
    for (int i = 0; i < kPrinters; ++i) {
        SCOPED_TRACE(printer(i).toStdString());
        EXPECT_TRUE(errors[i].isEmpty()) << errors[i].toStdString();
        EXPECT_EQ(stored[i].retries, 0);
        EXPECT_EQ(stored[i].ticketsAdded, 600);
        const PrinterHarvest all = madeHarvest(printer(i), {1, 30}, {1, 600});
        EXPECT_EQ(storedReports(raw, printer(i)), all.reports);
        EXPECT_EQ(storedTickets(raw, printer(i)), all.tickets);
    }
    EXPECT_EQ(raw.count(QStringLiteral("printers")), kPrinters);
    EXPECT_EQ(raw.count(QStringLiteral("harvest_runs")), kPrinters);
}

TARVIK_ON_BOTH_DATABASES(ConcurrentStoreTest);

}  // namespace
}  // namespace tarvik::testing
